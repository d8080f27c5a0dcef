// The ring hit: its ring model from scale 2.5 on, its one step with the
// annuli facing the camera, the flash, motes and spikes, and the annulus
// that cannot be built.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/burst/burst_fixture.h"
#include "effect/runtime/billboard.h"

using namespace tavrin::effect;

namespace skill_hit1_test {

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class SkillHit1 : public burst_testing::burst_test {};

// The ring hit adds its ring model from scale 2.5 on.
TEST_F(SkillHit1, RingModelFromTwoAndAHalf) {
    new efEffect::CSkillHit1(runtime, kAt, 2.5f);
    const std::vector<CEffectModel*> ring = models_of("effect06");
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0]->scale_track.first[0], 75.0f);
    EXPECT_EQ(ring[0]->base.first_colour, 0xA06464C8u);
    EXPECT_EQ(ring[0]->lifetime, 0.7);
    ClearAllEffects(runtime);
    new efEffect::CSkillHit1(runtime, kAt, 2.49f);
    EXPECT_TRUE(models_of("effect06").empty());
}

// One step makes everything and ends the hit: two annuli facing the camera
// turning opposite ways, a flash, ten motes and five spikes 2π/5 apart.
TEST_F(SkillHit1, MakesEverythingInOneStep) {
    auto* const hit = new efEffect::CSkillHit1(runtime, kAt, 1.0f);
    EXPECT_EQ(hit->size, 7.0f);
    step(0.0);
    EXPECT_FALSE(alive(hit));
    const std::vector<CEffectModel*> annuli = models_of("effect06");
    ASSERT_EQ(annuli.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const CEffectModel& m = *annuli[k];
        EXPECT_EQ(m.base.scale[0], 0.3f * 7.0f);
        EXPECT_EQ(m.base.scale[1], 0.0f);
        EXPECT_EQ(m.scale_track.first[2], 7.0f);
        EXPECT_EQ(m.angle_track.first[0], k == 0 ? -0.314159274f : 0.314159274f);
        EXPECT_EQ(m.base.first_colour, 0xC8C83232u);
        EXPECT_EQ(m.base.last_colour, 0x00C83232u);
        EXPECT_EQ(m.turn_to_axis, 1);
        EXPECT_EQ(m.axis[2], runtime.view.direction.z);
        EXPECT_EQ(m.depth_test, 0);
        EXPECT_EQ(m.model.segments, 16u);
    }
    const std::vector<CBillboard*> flash = keyed("circle_18");
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0]->size_track.first[0], 0.6f * 7.0f);
    std::vector<CBillboard*> spikes;
    std::size_t motes = 0;
    for (CBillboard* b : all_billboards()) {
        if (b->base.colour == 0xFFC83232u && b->base.pivot[1] == 0.8f)
            spikes.push_back(b);
        else if ((b->base.colour & 0xFFFFFFu) == 0xC86432u)
            ++motes;
    }
    EXPECT_EQ(motes, 10u);
    ASSERT_EQ(spikes.size(), 5u);
    for (std::size_t j = 1; j < spikes.size(); ++j)
        EXPECT_NEAR(spikes[j]->base.rotation - spikes[j - 1]->base.rotation, 1.2566371f, 1e-5f);
    EXPECT_EQ(spikes[0]->size_track.first[1], 1.1f * 7.0f);
    step(0.1);
    EXPECT_EQ(models_of("effect06").size(), 2u);
}

// Without a device no annulus can be built: the first ends the step, and
// neither the flash nor the motes nor the spikes are made.
TEST_F(SkillHit1, AnnulusThatCannotBeBuiltEndsTheStep) {
    runtime_t bare{nullptr, sound_env_t{}, effect_testing::kTestSeed};
    auto* const hit = new efEffect::CSkillHit1(bare, kAt, 1.0f);
    const RandomState128 before = bare.random;
    UpdateAllEffects(bare, 0.0);
    EXPECT_FALSE(IsEffectRegistered(bare, hit));
    // Only the first annulus's turn was drawn.
    EXPECT_EQ(bare.random, advanced(before, 1));
    for (std::int32_t slot = 0; slot < bare.effect_count; ++slot)
        EXPECT_EQ(bare.effects[slot], nullptr);
    ClearAllEffects(bare);
}

}  // namespace skill_hit1_test
