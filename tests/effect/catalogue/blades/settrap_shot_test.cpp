// The set trap 278 drawn headless as "gametool effect shot 278 --scale 2
// --pos 0,0.05,0 --frame 90 ..." draws it (1.5 s in: grown, its web and
// ring flashes shown; a little above the test floor, so that its flat
// pieces do not fight the floor for depth), compared within the kit's
// tolerance with its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace settrap_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class effect_settrap_shot : public effect_shot_testing::request_shot_test {
protected:
    effect_settrap_shot() : request_shot_test("effect/catalogue/blades/fixtures") {}
};

// The marker lies on the floor round the origin: lit about the point, the
// top of the frame dark.
TEST_F(effect_settrap_shot, MarkerAtFrameNinetyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 278;
    request.position[1] = 0.05f;
    request.scale[0] = 2.0f;
    const screen_kit::shot_t shot = shot_of(request, 90);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 40), 0u);
    EXPECT_EQ(lit_rows(shot, 0, 150), 0u);
    expect_stored(shot, "effect_278_frame_90.png");
}

}  // namespace settrap_shot_test
