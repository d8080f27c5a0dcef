// The sword's beam pillar 197 drawn headless as "gametool effect shot 197
// --scale 2 --frame 18 ..." draws it, compared within the kit's tolerance
// with its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_sword_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class SwordShot : public effect_shot_testing::request_shot_test {
protected:
    SwordShot() : request_shot_test("effect/catalogue/storm/fixtures") {}
};

// 0.3 s in: the white beam stands on the point, the rings and tube shells
// glow about its foot with the wide white ring round them, the red smoke
// streams up out of the top of the frame, and the corners stay dark.
TEST_F(SwordShot, BeamPillarAtFrameEighteenMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 197;
    request.scale[0] = 2.0f;
    const screen_kit::shot_t shot = shot_of(request, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 10), 0u);
    EXPECT_GT(lit_rows(shot, 0, 40), 0u);
    EXPECT_EQ(lit_around(shot, {40, 680}, 30), 0u);
    EXPECT_EQ(lit_around(shot, {1240, 680}, 30), 0u);
    expect_stored(shot, "effect_197_frame_18.png");
}

}  // namespace effect_sword_shot_test
