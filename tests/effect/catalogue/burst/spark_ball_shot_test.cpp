// The large spark ball 323 drawn headless as "gametool effect shot 323
// --scale 1 --frame 12 ..." draws it, compared within the kit's tolerance
// with its stored shot (looked at before it was stored).

#include <gtest/gtest.h>

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace spark_ball_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class SparkBallShot : public effect_shot_testing::request_shot_test {
protected:
    SparkBallShot() : request_shot_test("effect/catalogue/burst/fixtures") {}
};

// 0.2 s in: the ring models and the flashes glow about the point, the hit
// sparks and the lightning bolts fly out from it, and the streak has gone
// up through it; the bottom rows stay dark.
TEST_F(SparkBallShot, LargeBallAtFrameTwelveMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 323;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 12);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 20), 1000u);
    EXPECT_EQ(lit_rows(shot, 700, 720), 0u);
    expect_stored(shot, "effect_323_frame_12.png");
}

}  // namespace spark_ball_shot_test
