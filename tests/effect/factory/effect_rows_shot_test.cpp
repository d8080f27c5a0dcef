// Two numbers of the first rows drawn headless as "gametool effect shot"
// draws them, compared within the kit's tolerance with their stored shots
// (looked at before they were stored): the gathering rings of 6 in the
// colour of variant 3 at 0.2 s, and the ground fire of 282 at 0.7 s,
// burning from its first frame after its run ahead.

#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_rows_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectRowsShot : public effect_shot_testing::request_shot_test {
protected:
    EffectRowsShot() : request_shot_test("effect/factory/fixtures") {}
};

TEST_F(EffectRowsShot, GatheringRingsOfVariantThreeAtAFifthOfASecond) {
    tavrin::effect::EffectRequest request;
    request.number = 6;
    request.variant = 3;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 12);
    ASSERT_EQ(shot.width, 1280u);
    // The rings gather round a dark middle; their top is green (variant 3's
    // 0x5064FA14).
    EXPECT_EQ(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 10), 0u);
    const std::uint32_t top = shot.at(640, 140);
    const std::uint32_t red = (top >> 16) & 0xFFu;
    const std::uint32_t green = (top >> 8) & 0xFFu;
    const std::uint32_t blue = top & 0xFFu;
    EXPECT_GT(green, 100u);
    EXPECT_GT(green, red);
    EXPECT_GT(green, blue);
    expect_stored(shot, "effect_6_variant_3_frame_12.png");
}

TEST_F(EffectRowsShot, GroundFireBurnsAtSevenTenthsOfASecond) {
    tavrin::effect::EffectRequest request;
    request.number = 282;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 42);
    ASSERT_EQ(shot.width, 1280u);
    // Puffs made over the run ahead have already risen above the point;
    // nothing reaches the bottom of the frame.
    EXPECT_GT(lit_rows(shot, 100, 300), 0u);
    EXPECT_EQ(lit_rows(shot, 500, 720), 0u);
    expect_stored(shot, "effect_282_frame_42.png");
}

}  // namespace effect_rows_shot_test
