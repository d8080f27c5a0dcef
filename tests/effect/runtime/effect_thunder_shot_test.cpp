// A volt and a beam drawn headless by OpenGL with the placeholder textures,
// each compared with its stored shot and with places worked out from the
// camera.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_beam.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/strip_shot_fixture.h"

using namespace tavrin::effect;

namespace effect_thunder_shot_test {

class StripShot : public effect_testing::strip_shot_test {};

}  // namespace effect_thunder_shot_test

using namespace effect_thunder_shot_test;

// A volt from (-4, 0, 0) over the origin to (4, 0, 0), width 0.3 (jitter
// 0.8 × 0.3 = 0.24, 5 segments), textured "thunder_00", after 6 frames:
// it crosses the screen's middle row from x 640 - 4 × 86.9 = 292 to 988.
// Half its width is 0.3 × 86.9 = 26 pixels and its points move at most
// 0.24 × 86.9 = 21 pixels: 60 pixels above and below the middle it is
// black, as is everything left and right of its ends.
TEST_F(StripShot, AVoltAfterSixFramesMatchesItsShot) {
    const float start[3] = {-4.0f, 0.0f, 0.0f};
    const float bend[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {4.0f, 0.0f, 0.0f};
    auto* const volt = new CLightningVolt(runtime, start, bend, end, 0.3f, 0.0f, 0, 1.0);
    EXPECT_EQ(volt->segments, 5);
    for (int i = 0; i < 6; ++i)
        UpdateAllEffects(runtime, 1.0 / 60.0);
    ASSERT_NE(volt->texture.get(), nullptr);
    const screen_kit::shot_t taken = shot();
    EXPECT_GT(lit(taken, 300, 340, 980, 380), 10000u);
    EXPECT_EQ(lit(taken, 0, 0, 1280, 300), 0u);
    EXPECT_EQ(lit(taken, 0, 420, 1280, 720), 0u);
    EXPECT_EQ(lit(taken, 0, 300, 280, 420), 0u);
    EXPECT_EQ(lit(taken, 1000, 300, 1280, 420), 0u);
    expect_stored(taken, "volt_frame_6.png");
}

// A beam fed 40 points along a rising arc, width 0.15, without fade mode
// (thinning to its old end), with a "ball_02" head of half size 0.5 at the
// newest point (3, 1.5, 0): 640 + 3 × 86.9 = 901, 360 - 1.5 × 86.9 = 230.
// The head's centre is lit, the ribbon's old end (-3, -1.5, 0; age 1 of a
// point lifetime 1) has no width left, and the screen's corners are black.
TEST_F(StripShot, ABeamWithItsHeadMatchesItsShot) {
    auto* const beam = new CEffectBeam(runtime, 0xFF40C0FFu, 0, 1.0, 0.15f, 0.5f);
    BillboardParam param = effect_testing::billboard_param(0xFFFFE0A0u);
    param.size[0] = 0.5f;
    param.size[1] = 0.5f;
    auto* const head = new CBillboard(runtime, param, 5, 10.0);
    LoadEffectTexture(runtime, head->texture, u"ball_02");
    beam->AddHead(head);
    for (int i = 0; i < 40; ++i) {
        const float t = static_cast<float>(i) / 39.0f;
        const float p[3] = {-3.0f + 6.0f * t, -1.5f + 3.0f * t * t, 0.0f};
        beam->AddPoint(p);
        UpdateAllEffects(runtime, 1.0 / 40.0);
    }
    const screen_kit::shot_t taken = shot();
    EXPECT_NE(taken.at(901, 230) & 0x00FFFFFFu, 0u);
    EXPECT_GT(lit(taken, 880, 210, 922, 250), 1000u);
    EXPECT_EQ(lit(taken, 0, 0, 200, 100), 0u);
    EXPECT_EQ(lit(taken, 1080, 620, 1280, 720), 0u);
    EXPECT_EQ(lit(taken, 370, 480, 380, 500), 0u);  // left of the old end at (379, 490)
    expect_stored(taken, "beam_head.png");
}
