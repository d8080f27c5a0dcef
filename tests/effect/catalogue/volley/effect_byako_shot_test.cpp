// The tiger beams drawn headless as "gametool effect shot 400 --frame 18"
// draws them, compared within the kit's tolerance with their stored shot
// (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_byako_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

class EffectByakoShot : public effect_shot_testing::request_shot_test {
protected:
    EffectByakoShot() : request_shot_test("effect/catalogue/volley/fixtures") {}
};

}  // namespace effect_byako_shot_test

using namespace effect_byako_shot_test;

// 0.3 s into a 0.4 s flight from (-25, 1, 30) to (5, 0, 0) in red: the
// muzzle's large flares light the top left, the two heads glow near
// three quarters of the way along; the target and the right half are still
// dark, the explosion waiting for the arrival.
TEST_F(EffectByakoShot, TigerBeamsAtFrameEighteenMatchTheirShot) {
    tavrin::effect::EffectRequest request;
    request.number = 400;
    request.position[0] = -25.0f;
    request.position[1] = 1.0f;
    request.position[2] = 30.0f;
    request.target[0] = 5.0f;
    request.scale[0] = 1.0f;
    request.variant = 1;
    request.set_param1(0.4f);
    const screen_kit::shot_t shot = shot_of(request, 18);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(-2.5f, 0.25f, 7.5f), 40), 1000u);
    EXPECT_EQ(lit_around(shot, stage_pixel(5.0f, 0.0f, 0.0f), 40), 0u);
    expect_stored(shot, "effect_400_frame_18.png");
}
