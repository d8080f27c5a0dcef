// The ring-column cluster (effect 236, scale 1) at frame 30, drawn headless
// with the placeholder rings and discs, compared with its stored shot
// (looked at before it was stored) and with places worked out from the
// camera.

#include <gtest/gtest.h>

#include "effect/catalogue/rising/stage_shot.h"

namespace ring_column_shot_test {

using rising_testing::stage_pixel;

class RingColumnShot : public rising_testing::stage_shot_test {};

// At frame 30 (0.5 s) the rings up to height 7.2 of every column have
// started and the sparks of the first steps are on their way up: the
// middle column is lit at its foot and half way up, the small column at
// angle 0 (0.6 units toward +z) at its foot; the screen's top corners,
// far from every column, are black.
TEST_F(RingColumnShot, ClusterAtFrameThirtyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 236;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(rising_testing::lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 20), 100u);
    EXPECT_GT(rising_testing::lit_around(shot, stage_pixel(0.0f, 3.6f, 0.0f), 20), 100u);
    EXPECT_GT(rising_testing::lit_around(shot, stage_pixel(0.0f, 0.0f, 0.6f), 10), 20u);
    EXPECT_EQ(rising_testing::lit_around(shot, {40, 40}, 30), 0u);
    EXPECT_EQ(rising_testing::lit_around(shot, {1240, 40}, 30), 0u);
    expect_stored(shot, "effect_236_frame_30.png");
}

}  // namespace ring_column_shot_test
