// The ice spike ring (414) at 0.4 s and the petal flurry (589) at 0.5 s,
// drawn headless as "gametool effect shot" draws them with the placeholder
// textures: compared within the kit's tolerance with their stored shots
// (looked at before they were stored).

#include <cstdint>

#include <gtest/gtest.h>

#include "device/effect_request.h"

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace effect_squall_shot_test {

using effect_shot_testing::lit_around;
using effect_shot_testing::stage_pixel;

// Both fill a screen 11 units from the stage's eye with their literal
// sizes, so they are asked for 50 units down the stage's view, where the
// whole of each fits the screen.
constexpr float kFar[3] = {0.0f, -20.0f, 40.0f};

class EffectSquallShot : public effect_shot_testing::request_shot_test {
protected:
    EffectSquallShot() : request_shot_test("effect/catalogue/squall/fixtures") {}

    screen_kit::shot_t far_shot(std::int32_t number, std::int32_t frame) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.scale[0] = 1.0f;
        for (int k = 0; k < 3; ++k)
            request.position[k] = kFar[k];
        return shot_of(request, frame);
    }
};

// At 0.4 s the nine crystals of the middle burst and the eight smaller
// bursts round it stand half grown in their glows and flashes; the screen's
// corners stay dark.
TEST_F(EffectSquallShot, IceSpikeRingAtFourTenthsMatchesItsShot) {
    const screen_kit::shot_t shot = far_shot(414, 24);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_GT(lit_around(shot, stage_pixel(kFar[0], kFar[1] + 4.0f, kFar[2]), 4), 0u);
    EXPECT_EQ(lit_around(shot, {40, 40}, 30), 0u);
    EXPECT_EQ(lit_around(shot, {1240, 40}, 30), 0u);
    expect_stored(shot, "effect_414_frame_24.png");
}

// At 0.5 s seventeen of the 24 hits have flashed on their circle of 11.2
// above the point, with their sparks, slashes and first petals.
TEST_F(EffectSquallShot, PetalFlurryAtHalfASecondMatchesItsShot) {
    const screen_kit::shot_t shot = far_shot(589, 30);
    ASSERT_EQ(shot.width, 1280u);
    EXPECT_EQ(lit_around(shot, {40, 40}, 30), 0u);
    EXPECT_EQ(lit_around(shot, {1240, 680}, 30), 0u);
    expect_stored(shot, "effect_589_frame_30.png");
}

}  // namespace effect_squall_shot_test
