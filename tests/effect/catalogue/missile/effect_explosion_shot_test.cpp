// The fire explosion drawn headless as "gametool effect shot 264 --scale 1
// --frame 18" draws it, compared within the kit's tolerance with its
// stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_explosion_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

class EffectExplosionShot : public effect_shot_testing::request_shot_test {
protected:
    EffectExplosionShot() : request_shot_test("effect/catalogue/missile/fixtures") {}
};

}  // namespace effect_explosion_shot_test

using namespace effect_explosion_shot_test;

// 0.3 s into the fire explosion of scale 1 at the origin: the domes grown
// to most of their size round the point, the spinning rings, the ground
// ring, the flash and the first wind puffs; nothing far to the sides.
TEST_F(EffectExplosionShot, FireExplosionAtFrameEighteenMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(264, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.5f, 0.0f), 60), 3000u);
    EXPECT_EQ(lit_around(shot, stage_pixel(-12.0f, 2.0f, 0.0f), 40), 0u);
    EXPECT_EQ(lit_around(shot, stage_pixel(12.0f, 2.0f, 0.0f), 40), 0u);
    expect_stored(shot, "effect_264_frame_18.png");
}
