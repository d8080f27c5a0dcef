// Two blow numbers drawn headless as "gametool effect shot N --scale S
// --rot A --frame K ..." draws them, compared within the kit's tolerance
// with their stored shots (looked at before they were stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_blows_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::lit_rows;
using effect_shot_testing::stage_pixel;

class EffectBlowsShot : public effect_shot_testing::request_shot_test {
protected:
    EffectBlowsShot() : request_shot_test("effect/catalogue/blows/fixtures") {}

    static tavrin::effect::EffectRequest request_of(std::int32_t number, float scale) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.rotation[0] = 0.5f;
        request.scale[0] = scale;
        return request;
    }
};

}  // namespace effect_blows_shot_test

using namespace effect_blows_shot_test;

// 0.18 s into an upper hit with smoke at the origin, size 1.5, leaning by
// 0.5: the ground ring facing the viewer round the point, smoke and sparks
// on it, three twinkle bursts climbing and the streaks fanning up and to
// the right; the top rows stay dark.
TEST_F(EffectBlowsShot, UpperHitAtFrameTwelveMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(request_of(131, 1.5f), 12);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_rows(shot, 0, 15), 0u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 20), 1000u);
    EXPECT_GT(lit_rows(shot, 20, 200), 0u);
    expect_stored(shot, "effect_131_frame_12.png");
}

// 0.13 s into a rotating dash along angle 0.5: the two spinning cones of
// the rotating hit round the origin, and the dash cones shooting out along
// (cos 0.5, 0, sin 0.5).
TEST_F(EffectBlowsShot, RotatingDashAtFrameNineMatchesItsShot) {
    const screen_kit::shot_t shot = shot_of(request_of(554, 1.0f), 9);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(0.0f, 0.0f, 0.0f), 20), 1000u);
    EXPECT_GT(lit_rows(shot, 0, 720), 1280u * 720u / 10u);
    expect_stored(shot, "effect_554_frame_9.png");
}
