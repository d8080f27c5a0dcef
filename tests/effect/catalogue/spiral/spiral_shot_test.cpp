// The fire spiral (428) and the meteor rain (429) drawn headless as
// "gametool effect shot N --scale S --frame F" draws them, compared within
// the kit's tolerance with their stored shots (looked at before they were
// stored).

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace spiral_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class SpiralShot : public effect_shot_testing::request_shot_test {
protected:
    SpiralShot() : request_shot_test("effect/catalogue/spiral/fixtures") {}

    static tavrin::effect::EffectRequest request_of(std::int32_t number, float scale) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.scale[0] = scale;
        return request;
    }
};

// 1 s into the spiral of size 0.3 at the origin: the outer half of both
// arms burns round the point, which is still dark.
TEST_F(SpiralShot, SpiralAtOneSecondMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(request_of(428, 0.3f), 60);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 20), 0u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 4.0f), 40), 0u);
    expect_stored(shot, "effect_428_frame_60.png");
}

// 1.6 s into the meteor rain of size 0.25: glows on the ground round the
// origin, the first meteors' explosions rising from their strike points.
TEST_F(SpiralShot, MeteorRainAtOnePointSixSecondsMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(request_of(429, 0.25f), 96);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot), 0u);
    expect_stored(shot, "effect_429_frame_96.png");
}

}  // namespace spiral_shot_test
