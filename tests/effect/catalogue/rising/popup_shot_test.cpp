// The number 123 in row 0 (effect 708) at frame 10, drawn headless with the
// placeholder digit sheet, compared with its stored shot (looked at before
// it was stored) and with the places of its digits worked out from the
// camera.

#include <gtest/gtest.h>

#include "effect/catalogue/rising/stage_shot.h"

namespace popup_shot_test {

using rising_testing::stage_pixel;

class PopupShot : public rising_testing::stage_shot_test {};

// The digits are made in the first step and start in the second, so at
// frame 10 they are 8 steps old and have risen 1.5 √(8 / 60) = 0.548: the
// 1 at x -1.12, the 2 at 0, the 3 at 1.12, each about 0.78 by 0.98 units
// (60 by 75 pixels at this distance). Beyond the row, left and right, and
// below the position it is black.
TEST_F(PopupShot, OneTwoThreeAtFrameTenMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 708;
    request.set_param1_int(123);
    const screen_kit::shot_t shot = shot_of(request, 10);
    ASSERT_EQ(shot.width, 1280u);
    const float rise = 0.5477226f;
    for (float x : {-1.12f, 0.0f, 1.12f})
        EXPECT_GT(rising_testing::lit_around(shot, stage_pixel(x, rise, 0.0f), 24), 150u) << x;
    for (float x : {-2.6f, 2.6f})
        EXPECT_EQ(rising_testing::lit_around(shot, stage_pixel(x, rise, 0.0f), 20), 0u) << x;
    EXPECT_EQ(rising_testing::lit_around(shot, stage_pixel(0.0f, -1.5f, 0.0f), 20), 0u);
    expect_stored(shot, "effect_708_123_frame_10.png");
}

}  // namespace popup_shot_test
