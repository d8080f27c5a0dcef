// The sparkling healing spiral drawn headless as "gametool effect shot 348
// --scale 1 --frame 45" draws it, compared within the kit's tolerance with
// its stored shot (looked at before it was stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_heal_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectHealShot : public effect_shot_testing::request_shot_test {
protected:
    EffectHealShot() : request_shot_test("effect/catalogue/heal/fixtures") {}
};

}  // namespace effect_heal_shot_test

using namespace effect_heal_shot_test;

// 0.75 s into the sparkling spiral of scale 1 at the origin (height 1, no
// flashes): the two streams of twinkling crosses wound up from the ground
// to 5 units (above the top of the screen), sinking as they age, and the
// burst of 32 crosses thrown up from the top at 0.7 s; the spiral is 3
// units wide at the bottom and narrows to the top. The crosses are depth
// tested, so nearer ones hide parts of those behind them.
TEST_F(EffectHealShot, SparklingSpiralAtFrameFortyFiveMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(348, 45);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 3.5f, 0.0f), 100), 2000u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 1.5f, 0.0f), 160), 5000u);
    // Nothing has sunk far below the ground yet.
    EXPECT_EQ(lit_rows(shot, 640, 720), 0u);
    // Far to the sides of the spiral nothing is drawn.
    EXPECT_EQ(lit_around(shot, stage_pixel(-12.0f, 2.0f, 0.0f), 40), 0u);
    EXPECT_EQ(lit_around(shot, stage_pixel(12.0f, 2.0f, 0.0f), 40), 0u);
    expect_stored(shot, "effect_348_frame_45.png");
}
