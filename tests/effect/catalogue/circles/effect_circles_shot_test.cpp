// Shots of the circles drawn headless as "gametool effect shot N --frame F"
// draws them, compared within the kit's tolerance with their stored shots
// (looked at before they were stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace circles_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class CirclesShot : public effect_shot_testing::request_shot_test {
protected:
    CirclesShot() : request_shot_test("effect/catalogue/circles/fixtures") {}
};

// 1.5 s in: the blue marker's rings glow about the point, motes and
// crosses rise above it; the top of the frame stays dark.
TEST_F(CirclesShot, BlueMarkerWithCrossesAtOneAndAHalfSeconds) {
    const screen_kit::shot_t shot = shot_of(473, 90);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 10), 0u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 1.0f, 0.0f), 40), 0u);
    EXPECT_EQ(lit_rows(shot, 0, 100), 0u);
    expect_stored(shot, "effect_473_frame_90.png");
}

// 1.0 s in: the white marker's light domes stand over its rings.
TEST_F(CirclesShot, WhiteMarkerWithDomesAtOneSecond) {
    const screen_kit::shot_t shot = shot_of(479, 60);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 1.0f, 0.0f), 10), 0u);
    EXPECT_EQ(lit_rows(shot, 0, 100), 0u);
    expect_stored(shot, "effect_479_frame_60.png");
}

// 0.3 s in: the resonance's rings and cylinders spread round the point
// inside the white glow; the very centre is the rings' dark middle.
TEST_F(CirclesShot, ResonanceAtThreeTenths) {
    const screen_kit::shot_t shot = shot_of(585, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 10), 0u);
    EXPECT_GT(lit_rows(shot, 300, 420), 0u);
    EXPECT_EQ(lit_rows(shot, 0, 100), 0u);
    expect_stored(shot, "effect_585_frame_18.png");
}

}  // namespace circles_shot_test
