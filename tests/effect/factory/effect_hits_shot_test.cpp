// Two hit numbers drawn headless as "gametool effect shot N --scale 1
// --frame K" draws them, compared within the kit's tolerance with their
// stored shots (looked at before they were stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_hits_shot_test {

using effect_shot_testing::lit_rows;

class EffectHitsShot : public effect_shot_testing::request_shot_test {
protected:
    EffectHitsShot() : request_shot_test("effect/factory/fixtures") {}
};

}  // namespace effect_hits_shot_test

using namespace effect_hits_shot_test;

// 0.3 s into the big explosion of size 8: its puffs and smoke rings cover
// most of the screen from (0, 5, -10).
TEST_F(EffectHitsShot, BigExplosionAtFrameEighteenMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(482, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot), 1280u * 720u / 2u);
    EXPECT_NE(shot.at(640, 360) & 0x00FFFFFFu, 0u);
    expect_stored(shot, "effect_482_frame_18.png");
}

// 0.1 s into the orange slash hit: a small flash at the centre, the
// corners black.
TEST_F(EffectHitsShot, OrangeSlashHitAtFrameSixMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(166, 6);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_NE(shot.at(640, 360) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(shot.at(40, 40) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(shot.at(1240, 680) & 0x00FFFFFFu, 0u);
    EXPECT_LT(lit_rows(shot), 1280u * 720u / 20u);
    expect_stored(shot, "effect_166_frame_6.png");
}
