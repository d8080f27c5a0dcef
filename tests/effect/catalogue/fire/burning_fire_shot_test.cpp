// The burning fire (60) drawn headless as "gametool effect shot 60 --scale 2
// --frame 18" draws it, compared within the kit's tolerance with its stored
// shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace burning_fire_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class BurningFireShot : public effect_shot_testing::request_shot_test {
protected:
    BurningFireShot() : request_shot_test("effect/catalogue/fire/fixtures") {}
};

}  // namespace burning_fire_shot_test

using namespace burning_fire_shot_test;

// 0.3 s into the fire of size factor 1/3 at the origin: the rising column of
// flame puffs over the point with its two rings and cylinders, sparks
// hopping round it.
TEST_F(BurningFireShot, FireAtFrameEighteenMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 60;
    request.scale[0] = 2.0f;
    const screen_kit::shot_t shot = shot_of(request, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 1.0f, 0.0f), 40), 0u);
    expect_stored(shot, "effect_60_frame_18.png");
}
