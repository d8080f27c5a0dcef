// The yin-yang sign 723 drawn headless as "gametool effect shot 723 --scale
// 1 --frame 120 ..." draws it, compared within the kit's tolerance with its
// stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_yinyang_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectYinyangShot : public effect_shot_testing::request_shot_test {
protected:
    EffectYinyangShot() : request_shot_test("effect/catalogue/ground/fixtures") {}
};

// 2 s in: the turning sign and the rings lie about the point, streaks and
// motes rise above it, and the top of the frame stays dark.
TEST_F(EffectYinyangShot, SignAtFrameOneHundredAndTwentyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 723;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 120);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 10), 0u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 1.0f, 0.0f), 20), 0u);
    EXPECT_EQ(lit_rows(shot, 0, 100), 0u);
    expect_stored(shot, "effect_723_frame_120.png");
}

}  // namespace effect_yinyang_shot_test
