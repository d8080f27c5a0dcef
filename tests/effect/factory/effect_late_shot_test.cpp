// Two numbers drawn headless as "gametool effect shot N --scale 1 --frame K"
// draws them, compared within the kit's tolerance with their stored shots
// (looked at before they were stored): the fixed volt rain and the barrier,
// which comes back inactive and is activated first.

#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_late_shot_test {

using effect_shot_testing::lit_rows;

class EffectLateShot : public effect_shot_testing::request_shot_test {
protected:
    EffectLateShot() : request_shot_test("effect/factory/fixtures") {}
};

}  // namespace effect_late_shot_test

using namespace effect_late_shot_test;

// 1.0 s into the volt rain: bolts on its fixed layout around the centre,
// the same every run.
TEST_F(EffectLateShot, VoltRainAtOneSecondMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(681, 60);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot), 0u);
    EXPECT_EQ(shot.at(20, 700) & 0x00FFFFFFu, 0u);
    expect_stored(shot, "effect_681_frame_60.png");
}

// 0.5 s into the activated barrier: its rings round the centre.
TEST_F(EffectLateShot, ActivatedBarrierAtHalfASecondMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(715, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot), 0u);
    EXPECT_EQ(shot.at(20, 20) & 0x00FFFFFFu, 0u);
    expect_stored(shot, "effect_715_frame_30.png");
}
