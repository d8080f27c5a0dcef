// Two fire numbers drawn headless as "gametool effect shot N --scale 1
// --frame K ..." draws them, compared within the kit's tolerance with their
// stored shots (looked at before they were stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_fire_shot_test {

using effect_shot_testing::lit_rows;

class EffectFireShot : public effect_shot_testing::request_shot_test {
protected:
    EffectFireShot() : request_shot_test("effect/catalogue/fire/fixtures") {}
};

}  // namespace effect_fire_shot_test

using namespace effect_fire_shot_test;

// 0.5 s into the shot with ground flames at the origin, angle 0 (straight
// down, 20 units in 1 s): the flare at the origin in its last moments, the
// trail running from it down the screen with smoke puffs along it; the top
// rows stay black and the lower half holds more light than the upper.
TEST_F(EffectFireShot, ShotWithGroundFlamesAtFrameThirtyMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 117;
    request.scale[0] = 1.0f;
    const screen_kit::shot_t shot = shot_of(request, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_rows(shot, 0, 100), 0u);
    EXPECT_GT(lit_rows(shot, 400, 720), lit_rows(shot, 0, 320));
    expect_stored(shot, "effect_117_frame_30.png");
}

// 0.1 s after the burst from y 9 exploded at the ground (its ball flies
// 0.5 s): the ring and the eight trails spreading from the landing point.
TEST_F(EffectFireShot, BurstAfterItsExplosionAtFrameThirtySixMatchesItsShot) {
    tavrin::effect::EffectRequest request;
    request.number = 121;
    request.position[1] = 9.0f;
    request.scale[0] = 1.0f;
    request.set_param1(0.5f);
    const screen_kit::shot_t shot = shot_of(request, 36);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_rows(shot, 0, 720), 1280u * 720u / 100u);
    expect_stored(shot, "effect_121_frame_36.png");
}
