// The triple pillar 460 drawn headless as "gametool effect shot 460
// --scale 1 --frame 27 ..." draws it, compared within the kit's tolerance
// with its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_upper_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class UpperShot : public effect_shot_testing::request_shot_test {
protected:
    UpperShot() : request_shot_test("effect/catalogue/upper/fixtures") {}
};

// 0.45 s in: the second pair of pillars (0.15 s old) rises from the point
// in black and orange, with the first pair's last streaks above it; the
// third pair waits, and the lower part of the frame stays dark.
TEST_F(UpperShot, TriplePillarAtFrameTwentySevenMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 460;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 27);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.5f, 0.0f), 20), 0u);
    EXPECT_EQ(lit_rows(shot, 560, 720), 0u);
    expect_stored(shot, "effect_460_frame_27.png");
}

}  // namespace effect_upper_shot_test
