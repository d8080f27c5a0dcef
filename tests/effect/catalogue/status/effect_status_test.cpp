// The status marks: the ailment cloud's smoke and bubbles, the magic
// square's rings and stop signal, the skill aura's rings and end, and the
// cloud builders.

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/status/status.h"
#include "effect/catalogue/status/status_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_status_test {

class EffectStatus : public status_testing::status_test {
protected:
    static constexpr float kUnit[3] = {2.0f, 0.0f, -1.0f};
};

}  // namespace effect_status_test

using namespace effect_status_test;

// One frame of 0.2 s spans five periods of 0.04 s: five smoke trios at
// once, 3 to 5 units around a point 5 above the unit, sinking.
TEST_F(EffectStatus, CloudFrameOfTwoTenthsEmitsFiveSmokeTrios) {
    auto* cloud = new efEffect::CBatStatus(runtime, kUnit, 0xA032C832u, 0x7832C832u, 5);
    EXPECT_EQ(cloud->category, 16);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef072", u"ef098"}));
    step(0.0);
    EXPECT_TRUE(fresh("smoke_00").empty());
    step(0.2);
    const std::vector<CBillboard*> puffs = fresh("smoke_00");
    EXPECT_EQ(puffs.size(), 15u);
    for (CBillboard* b : puffs) {
        EXPECT_GE(b->base.position[1], kUnit[1] + 5.0f - 3.0f - 1e-4f);
        EXPECT_LE(b->base.position[1], kUnit[1] + 5.0f + 3.0f + 1e-4f);
    }
    EXPECT_TRUE(keyed("bubble_00").empty());
}

// Smoke until 0.7 s, then "bubble_00" sprites that rise, drawn over the
// scene in the bubble category; the cloud ends at 1.2 s.
TEST_F(EffectStatus, CloudTurnsToRisingBubblesAtSevenTenthsAndEndsAtOnePointTwo) {
    auto* cloud = new efEffect::CBatStatus(runtime, kUnit, 0xA032C832u, 0x7832C832u, 3);
    step(0.0);
    int bubbles = 0;
    std::size_t smoke_before = 0;
    std::size_t smoke_after = 0;
    double t = 0.0;
    while (alive(cloud) && t < 2.0) {
        step(0.04);
        t += 0.04;
        const std::vector<CBillboard*> smoke = fresh_of("smoke_00");
        const std::vector<CBillboard*> made = fresh_of("bubble_00");
        (t < 0.7 + 0.02 ? smoke_before : smoke_after) += smoke.size();
        if (t < 0.7 - 0.02) {
            EXPECT_TRUE(made.empty()) << t;
        }
        for (CBillboard* b : made) {
            ++bubbles;
            auto* sprite = dynamic_cast<CBBSprite*>(b);
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->category, 3);
            EXPECT_EQ(sprite->depth_test, 0);
            EXPECT_EQ(sprite->sprite.mode, 2);
            EXPECT_EQ(sprite->sprite.count, 4u);
            EXPECT_EQ(sprite->base.colour, 0x7832C832u);
            const float rise = sprite->position_track.first[1] - sprite->base.position[1];
            EXPECT_GE(rise, 1.5f - 1e-4f);
            EXPECT_LE(rise, 2.5f + 1e-4f);
        }
    }
    // Seventeen periods end below 0.7; a step whose start, t - dt, rounds
    // below a period's end counts that period again, so a few more trios
    // may come (and the last may fall into the bubble phase).
    EXPECT_EQ(smoke_before % 3, 0u);
    EXPECT_GE(smoke_before, 48u);
    EXPECT_LE(smoke_before, 60u);
    EXPECT_EQ(smoke_after, 0u);
    EXPECT_GE(t, 1.2 - 1e-9);
    EXPECT_LE(t, 1.24 + 1e-9);
    EXPECT_GE(bubbles, 12);
    EXPECT_LE(bubbles, 14);
}

// Spin 2: each ring starts at 2 × time and turns 0.4 over its 0.5 s, so
// rings 0.1 s apart lie 0.2 rad apart, flat and 0.3 above the point.
TEST_F(EffectStatus, SquareRingsLieTwoTenthsApartForSpinTwo) {
    new efEffect::CMagicSquare(runtime, kUnit, 3.0f, 0x506464C8u, 2.0f, 1.0);
    step(0.0);
    std::vector<CBillboard*> rings;
    for (int i = 0; i < 5; ++i) {
        step(0.1);
        for (CBillboard* b : fresh("s_ring0"))
            rings.push_back(b);
    }
    ASSERT_EQ(rings.size(), 5u);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        auto* ring = dynamic_cast<CPrimitive*>(rings[i]);
        ASSERT_NE(ring, nullptr);
        EXPECT_NEAR(ring->base.rotation, 0.2f * static_cast<float>(i + 1), 1e-5);
        EXPECT_NEAR(ring->rotation_track.first[0] - ring->base.rotation, 0.4f, 1e-5);
        EXPECT_EQ(ring->lifetime, 0.5);
        EXPECT_EQ(ring->mode, 0);
        EXPECT_EQ(ring->face_camera, 0);
        EXPECT_EQ(ring->depth_test, 1);
        EXPECT_FLOAT_EQ(ring->base.position[1], kUnit[1] + 0.3f);
    }
}

// Lifetime 0.3: alone it ends at 0.3; SetParam3(1) keeps it past that,
// and SetParam3(0) then ends it at the next update; moved, later rings
// appear at the new point.
TEST_F(EffectStatus, SquareOutlivesItsLifetimeUntilSignalledToEnd) {
    auto* plain = new efEffect::CMagicSquare(runtime, kUnit, 1.0f, 0x506464C8u, 1.0f, 0.3);
    EXPECT_NEAR(run_out(plain, 0.1), 0.3, 1e-9);

    auto* held = new efEffect::CMagicSquare(runtime, kUnit, 1.0f, 0x506464C8u, 1.0f, 0.3);
    held->SetParam3(1);
    step(0.0);
    for (int i = 0; i < 10; ++i)
        step(0.1);
    EXPECT_TRUE(alive(held));
    const float moved[3] = {-4.0f, 1.0f, 0.0f};
    held->SetPosition(moved);
    fresh("s_ring0");
    step(0.1);
    const std::vector<CBillboard*> later = fresh("s_ring0");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0]->base.position[0], -4.0f);
    held->SetParam3(0);
    step(0.1);
    EXPECT_FALSE(alive(held));
}

// Rate 2: rings every 0.05 s, the fourth at 0.2 s ends the aura; each
// ring is a "circle_18" primitive and an "effect09" cylinder of 12
// segments whose top edge starts transparent, both faces drawn.
TEST_F(EffectStatus, SkillAtRateTwoEndsAtTwoTenthsAfterFourRings) {
    auto* skill = new efEffect::CSkill(runtime, kUnit, 3.0f, 12.0f, 0xC8C85032u, 2.0);
    step(0.0);
    std::size_t streaks = 0;
    std::size_t rings = 0;
    std::size_t cylinders = 0;
    std::set<std::uint64_t> seen_models;
    double t = 0.0;
    while (alive(skill) && t < 1.0) {
        step(0.05);
        t += 0.05;
        rings += fresh_of("circle_18").size();
        // Streaks and cylinders made in this update, checked before they
        // age (and end).
        for (CBillboard* b : fresh_of("effect06")) {
            ++streaks;
            auto* p = dynamic_cast<CPrimitive*>(b);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->mode, 1);
            EXPECT_EQ(p->face_camera, 1);
            EXPECT_GT(p->axis[1], 0.0f);
            EXPECT_EQ(p->base.colour, 0x78C85032u);
        }
        for (CEffectModel* m : models()) {
            if (!seen_models.insert(m->serial()).second)
                continue;
            ++cylinders;
            EXPECT_EQ(texture_key(m->texture.get()), "effect09");
            EXPECT_EQ(m->model.segments, 12u);
            EXPECT_EQ(m->base.first_colour, 0x00C85032u);
            EXPECT_EQ(m->base.last_colour, 0x64C85032u);
            EXPECT_EQ(m->cull, 0);
            EXPECT_NEAR(m->lifetime, 0.15, 1e-12);
            EXPECT_EQ(m->base.scale[1], 12.0f);
            EXPECT_EQ(m->scale_track.first[1], 0.0f);
            EXPECT_EQ(m->alpha_track.argument, track_argument_t(curve_t(CurvePow2)));
        }
    }
    EXPECT_NEAR(t, 0.2, 1e-9);
    EXPECT_EQ(cylinders, 4u);
    EXPECT_EQ(rings, 4u);
    // Streaks every 0.01 s: about twenty.
    EXPECT_GE(streaks, 19u);
    EXPECT_LE(streaks, 21u);
}

// SetParam3(0) stops the aura at its next update; a rate of 0 ends it at
// once instead of never.
TEST_F(EffectStatus, SkillStopsOnSignalAndARateOfZeroEndsAtOnce) {
    auto* skill = new efEffect::CSkill(runtime, kUnit, 3.0f, 12.0f, 0xC8C85032u, 1.0);
    step(0.0);
    step(0.05);
    EXPECT_TRUE(alive(skill));
    skill->SetParam3(0);
    step(0.05);
    EXPECT_FALSE(alive(skill));

    auto* stalled = new efEffect::CSkill(runtime, kUnit, 3.0f, 12.0f, 0xC8C85032u, 0.0);
    step(0.0);
    EXPECT_FALSE(alive(stalled));
}

// The dark cloud of size 0 has no smoke ring (height 0) and sparkles of
// 0.6 × 3; with size 6 a ring 2 above the unit, started at 0.2 s.
TEST_F(EffectStatus, DarkCloudOfSizeZeroHasNoSmokeRing) {
    EXPECT_FLOAT_EQ(StatusSparkleSize(0.0f), 1.8f);
    EXPECT_FLOAT_EQ(StatusSparkleSize(5.0f), 3.0f);
    efEffect::CBatStatus* cloud = SpawnStatusCloudDark(runtime, kUnit, 0.0f);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->bubbleCategory, 2);
    EXPECT_EQ(cloud->smokeColour, 0x78000000u);
    EXPECT_TRUE(effects_of<efEffect::CSmoke>().empty());

    SpawnStatusCloudDark(runtime, kUnit, 6.0f);
    const std::vector<efEffect::CSmoke*> rings = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->position[1], kUnit[1] + 2.0f);
    EXPECT_EQ(rings[0]->spread, 2.0f);
    EXPECT_EQ(rings[0]->endRadius, 6.0f);
    EXPECT_EQ(rings[0]->time, 0.2);
}

// The rainbow: five clouds in order and six smoke rings, the last black
// one handed back; size 0 hands back the last (red) cloud.
TEST_F(EffectStatus, RainbowMakesFiveCloudsAndHandsBackTheLastRing) {
    CEffect* last = SpawnStatusCloudRainbow(runtime, kUnit, 3.0f);
    const std::vector<efEffect::CBatStatus*> clouds = effects_of<efEffect::CBatStatus>();
    ASSERT_EQ(clouds.size(), 5u);
    const std::uint32_t bubbles[] = {0x7832C832u, 0x78C86496u, 0x78C86432u, 0x5AFFFFFFu,
                                     0x78C83232u};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(clouds[i]->bubbleColour, bubbles[i]);
    const std::vector<efEffect::CSmoke*> rings = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(rings.size(), 6u);
    EXPECT_EQ(last, rings.back());
    EXPECT_EQ(rings.back()->colour, 0x78000000u);
    ClearAllEffects(runtime);

    CEffect* cloud = SpawnStatusCloudRainbow(runtime, kUnit, 0.0f);
    auto* red = dynamic_cast<efEffect::CBatStatus*>(cloud);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->bubbleColour, 0x78C83232u);
    EXPECT_TRUE(effects_of<efEffect::CSmoke>().empty());
}
