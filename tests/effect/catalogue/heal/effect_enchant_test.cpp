// The enchantment aura and its streaks: the rainbow taken in turn by every
// streak of RGB 0, the streak's flight, and the aura's steps.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/aliases.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_enchant_test {

class EffectEnchant : public heal_testing::heal_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
};

// Seven streaks of 0x64000000 show the rainbow in table order, each with
// the alpha 0x64; the eighth starts over.
TEST_F(EffectEnchant, SevenRainbowStreaksInTableOrder) {
    const std::uint32_t rainbow[7] = {0xC83232u, 0xC86432u, 0x969632u, 0x32C832u,
                                      0x5FBEFFu, 0x3232C8u, 0x643296u};
    for (int i = 0; i < 8; ++i) {
        SpawnEnchantStreak(runtime, kAt, 0x64000000u, 1.0f, 1.0f);
        const std::vector<CBillboard*> streak = made("ball_02");
        ASSERT_EQ(streak.size(), 1u) << i;
        EXPECT_EQ(streak[0]->base.colour, 0x64000000u | rainbow[i % 7]) << i;
    }
    EXPECT_EQ(runtime.enchant_rainbow, 1u);
}

// The index is shared: a coloured streak leaves it, an aura of RGB 0 and a
// lone streak take turns; the reset hook starts it over.
TEST_F(EffectEnchant, TheRainbowIndexIsSharedByEveryCaller) {
    SpawnEnchantStreak(runtime, kAt, 0x64000000u, 1.0f, 1.0f);
    SpawnEnchantStreak(runtime, kAt, 0x64102030u, 1.0f, 1.0f);
    EXPECT_EQ(runtime.enchant_rainbow, 1u);
    efEffect::CEffectEnchant aura(runtime, 1.0f, kAt, 0x50000000u);
    aura.time = 0.05;
    EXPECT_TRUE(aura.Update(0.05));
    EXPECT_EQ(runtime.enchant_rainbow, 2u);
    made("ball_02");
    SpawnEnchantStreak(runtime, kAt, 0x64000000u, 1.0f, 1.0f);
    std::vector<CBillboard*> streak = made("ball_02");
    ASSERT_EQ(streak.size(), 1u);
    EXPECT_EQ(streak[0]->base.colour, 0x64969632u);
    ResetEnchantRainbow(runtime);
    SpawnEnchantStreak(runtime, kAt, 0x64000000u, 1.0f, 1.0f);
    streak = made("ball_02");
    ASSERT_EQ(streak.size(), 1u);
    EXPECT_EQ(streak[0]->base.colour, 0x64C83232u);
}

// A streak: a primitive in category 5 of 0.4 s on the circle of 0.5 to 0.8
// radius, raised by up to half the radius, 0.8 len wide and 2 len high,
// flying out and up along its own axis.
TEST_F(EffectEnchant, StreakFliesUpAndOutAlongItsAxis) {
    mix_seed();
    SpawnEnchantStreak(runtime, kAt, 0x64102030u, 2.0f, 3.0f);
    const std::vector<CBillboard*> made_ = made("ball_02");
    ASSERT_EQ(made_.size(), 1u);
    auto* const p = dynamic_cast<CPrimitive*>(made_[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->category, 5);
    EXPECT_DOUBLE_EQ(p->lifetime, 0.4);
    EXPECT_EQ(p->mode, 1);
    EXPECT_EQ(p->face_camera, 1);
    const float len = p->base.size[1] / 2.0f;
    EXPECT_FLOAT_EQ(p->base.size[0], 0.8f * len);
    EXPECT_GE(len, 0.4f * 3.0f);
    EXPECT_LE(len, 0.8f * 3.0f);
    const float dx = p->base.position[0] - kAt[0];
    const float dz = p->base.position[2] - kAt[2];
    const float r = std::hypot(dx, dz);
    EXPECT_GE(r, 0.5f * 2.0f - 1e-5f);
    EXPECT_LE(r, 0.8f * 2.0f + 1e-5f);
    EXPECT_GE(p->base.position[1], kAt[1]);
    EXPECT_LE(p->base.position[1], kAt[1] + 1.0f + 1e-5f);
    EXPECT_EQ(p->position_track.function, TrackLerp3);
    const float tx = p->position_track.first[0] - p->base.position[0];
    const float ty = p->position_track.first[1] - p->base.position[1];
    const float tz = p->position_track.first[2] - p->base.position[2];
    const float n = std::sqrt(tx * tx + ty * ty + tz * tz);
    EXPECT_NEAR(p->axis[0], tx / n, 1e-5f);
    EXPECT_NEAR(p->axis[1], ty / n, 1e-5f);
    EXPECT_NEAR(p->axis[2], tz / n, 1e-5f);
    EXPECT_GT(ty, 0.0f);
    // Outward: the target lies further from the centre than the start.
    EXPECT_GT(std::hypot(p->position_track.first[0] - kAt[0], p->position_track.first[2] - kAt[2]),
              r);
    EXPECT_EQ(p->alpha_track.function, TrackFadeInHoldOut);
    EXPECT_EQ(p->alpha_track.first[0], 0.3f);
    EXPECT_EQ(p->alpha_track.second[0], 0.7f);
}

// The aura: one streak per 0.05 s step, never ending, unregistered, and
// following its owner's position.
TEST_F(EffectEnchant, AuraStreaksEveryStepAndLastsUntilDeleted) {
    auto* const aura = new efEffect::CEffectEnchant(runtime, 1.0f, kAt, 0x64102030u);
    EXPECT_FALSE(IsEffectRegistered(runtime, aura));
    EXPECT_EQ(aura->category, 5);
    std::size_t streaks = 0;
    for (int i = 1; i <= 64; ++i) {
        aura->time += 1.0 / 64.0;
        EXPECT_TRUE(aura->Update(1.0 / 64.0));
        streaks += made("ball_02").size();
        if (i == 32) {
            const float moved[3] = {40.0f, 2.0f, 3.0f};
            aura->SetPosition(moved);
        }
    }
    EXPECT_EQ(streaks, 20u);
    std::size_t far = 0;
    for (CBillboard* b : keyed("ball_02"))
        far += b->base.position[0] > 30.0f ? 1 : 0;
    EXPECT_EQ(far, 10u);
    delete aura;
}

}  // namespace effect_enchant_test

namespace effect_enchant_test {

// The names the factory's rows and the later catalogue call the healing
// effects by: the same effects with the same arguments.
TEST_F(EffectEnchant, OtherNamesMakeTheSameEffects) {
    ResetEnchantRainbow(runtime);
    SpawnBallHalo(runtime, kAt, 0x64000000u, 1.0f, 1.0f);
    const std::vector<CBillboard*> halo = made("ball_02");
    ASSERT_EQ(halo.size(), 1u);
    EXPECT_EQ(halo[0]->base.colour, 0x64C83232u);
    efEffect::CHealing* const healing = SpawnHealingAt(runtime, kAt, 2.0f);
    EXPECT_EQ(healing->colourRGB, 0x643296u);
    EXPECT_EQ(healing->flashSteps, 6);
    EXPECT_FLOAT_EQ(healing->flashSize, 7.2f);
    EXPECT_EQ(healing->height, 4.0f);
    efEffect::CAria* const aria = SpawnAria(runtime, kAt, 7, 2.0f, 0.5);
    EXPECT_EQ(aria->colours[1], 0x6464C8u);
    EXPECT_DOUBLE_EQ(aria->duration, 0.5);
    EffectRequest request;
    request.scale[0] = 1.0f;
    request.set_param1(6.0f);
    EXPECT_EQ(SpawnAriaAt(runtime, request)->colours[1], 0x502814u);
}

}  // namespace effect_enchant_test
