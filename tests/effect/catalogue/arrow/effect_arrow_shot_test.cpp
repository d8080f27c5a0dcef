// An arrow number drawn headless as "gametool effect shot N --frame K ..."
// draws it, compared within the kit's tolerance with its stored shot
// (looked at before it was stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_arrow_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

class EffectArrowShot : public effect_shot_testing::request_shot_test {
protected:
    EffectArrowShot() : request_shot_test("effect/catalogue/arrow/fixtures") {}
};

}  // namespace effect_arrow_shot_test

using namespace effect_arrow_shot_test;

// The energy bolt of 273 from (-4, 0, 0) to (4, 0, 0) over an arc of 2 in
// 0.5 s, at frame 18: its blue ribbon and streaks behind the head past the
// top of the arc, nothing yet at the end point.
TEST_F(EffectArrowShot, EnergyBoltAtFrameEighteenMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 273;
    request.position[0] = -4.0f;
    request.target[0] = 4.0f;
    request.scale[0] = 1.0f;
    request.set_param1(0.5f);
    request.param2 = 2.0f;
    const screen_kit::shot_t shot = shot_of(request, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 2.0f, 0.0f), 10), 0u);
    EXPECT_EQ(lit_around(shot, stage_pixel(4.0f, 0.0f, 0.0f), 6), 0u);
    expect_stored(shot, "effect_273_frame_18.png");
}
