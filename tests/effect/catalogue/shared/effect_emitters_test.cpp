// The emitters: the streaks, the smoke ring, the smoke ball and the
// explosion puffs, by how many pieces they make, where, and when they end.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_emitters_test {

class EffectEmitters : public emitters_testing::emitters_test {
protected:
    static constexpr float kCentre[3] = {1.0f, 0.5f, -2.0f};

    float distance_from_centre(const BillboardParam& p) const {
        const float dx = p.position[0] - kCentre[0];
        const float dz = p.position[2] - kCentre[2];
        return std::sqrt(dx * dx + dz * dz);
    }

    // Steps of `dt` until `effect` has left the registry (at most `limit`);
    // the time its last update saw.
    double run_out(const CEffect* effect, double dt, int limit = 1000) {
        double t = 0.0;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
        }
        return t;
    }
};

}  // namespace effect_emitters_test

using namespace effect_emitters_test;

// 0.15 s at one streak per 0.005 s: about thirty, none in the first (dt 0)
// update; every one starts at the centre with its pivot beyond it and
// grows away from it, at (200 .. 254) / 255 of the colour's alpha.
TEST_F(EffectEmitters, ConcentrateEmitsAboutThirtyStreaksFromTheCentreOut) {
    auto* streaks =
        new efEffect::CConcentrate(runtime, kCentre, 4.0f, 0.2f, 0xC8FFFFFFu, 5,
                                   static_cast<double>(0.15f), static_cast<double>(0.005f));
    EXPECT_EQ(streaks->category, 16);
    step(0.0);
    EXPECT_TRUE(billboards(5).empty()) << "the first update has dt 0";
    const double end = run_out(streaks, 0.005);
    EXPECT_GE(end, 0.15 - 1e-9);
    EXPECT_LT(end, 0.16);
    const std::vector<CBillboard*> made = billboards(5);
    EXPECT_GE(made.size(), 29u);
    EXPECT_LE(made.size(), 31u);
    for (CBillboard* b : made) {
        EXPECT_EQ(b->base.position[0], kCentre[0]);
        EXPECT_EQ(b->base.position[1], kCentre[1]);
        EXPECT_EQ(b->base.position[2], kCentre[2]);
        EXPECT_GE(b->base.pivot[1], 1.1f);
        EXPECT_LE(b->base.pivot[1], 1.8f);
        EXPECT_EQ(b->base.size[1], 0.0f);
        EXPECT_EQ(b->size_track.argument, track_argument_t(curve_t(CurveRoot2)));
        EXPECT_GE(b->size_track.first[1], 2.0f);
        EXPECT_LE(b->size_track.first[1], 4.0f);
        const std::uint32_t a = b->base.colour >> 24;
        EXPECT_GE(a, 200u * 200u / 255u);
        EXPECT_LE(a, 200u * 254u / 255u);
        EXPECT_EQ(b->base.colour & 0x00FFFFFFu, 0x00FFFFFFu);
        const std::string key = texture_key(*b);
        EXPECT_TRUE(key == "ball_03" || key == "ball_05") << key;
        EXPECT_EQ(b->depth_test, 0);
        EXPECT_GE(b->lifetime, 0.5);
        EXPECT_LE(b->lifetime, 0.9 + 1e-6);
    }
}

// Period 0 emits nothing, and the effect still ends at its lifetime.
TEST_F(EffectEmitters, ConcentrateWithPeriodZeroEmitsNothingAndEndsAtItsLifetime) {
    auto* streaks =
        new efEffect::CConcentrate(runtime, kCentre, 4.0f, 0.2f, 0xFFFFFFFFu, 5, 0.1, 0.0);
    const double end = run_out(streaks, 0.02);
    EXPECT_NEAR(end, 0.1, 1e-9);
    EXPECT_TRUE(all_billboards().empty());
}

// Set to 0.2 s before its first update, the ring's first puffs lie on the
// radius a third of the way from start to end (a step further on), and it
// ends 0.4 s later. Alpha 0xFF gives puffs of 204..255.
TEST_F(EffectEmitters, SmokeStartedAtTwoTenthsBeginsAThirdOutAndEndsFourTenthsLater) {
    auto* smoke =
        new efEffect::CSmoke(runtime, kCentre, 1.0f, 1.0f, 4.0f, 0xFF808080u, nullptr, 0.012);
    smoke->time = 0.2;
    step(0.0);
    EXPECT_TRUE(fresh("smoke").empty());
    step(0.02);
    const std::vector<CBillboard*> first = fresh("smoke");
    ASSERT_FALSE(first.empty());
    // p = 0.22 / 0.6 at this update: q = 1 + 3 p = 2.1.
    for (CBillboard* b : first) {
        EXPECT_NEAR(distance_from_centre(b->base), 1.0f + 3.0f * 0.22f / 0.6f, 1e-4);
        EXPECT_GE(distance_from_centre(b->base), 1.0f + 3.0f / 3.0f);
        EXPECT_EQ(b->category, 2);
        EXPECT_EQ(b->colour_track.argument, track_argument_t(curve_t(CurvePow2)));
    }
    std::uint32_t lowest = 255;
    std::uint32_t highest = 0;
    int puffs = 0;
    double t = 0.22;
    while (alive(smoke) && t < 2.0) {
        for (CBillboard* b : fresh("smoke")) {
            lowest = std::min(lowest, b->base.colour >> 24);
            highest = std::max(highest, b->base.colour >> 24);
            ++puffs;
        }
        step(0.02);
        t += 0.02;
    }
    EXPECT_NEAR(t, 0.6, 0.02 + 1e-9) << "0.4 s after its start at 0.2 s";
    EXPECT_GT(puffs, 20);
    EXPECT_GE(lowest, 204u);
    EXPECT_LE(highest, 255u);
}

// Rate 1: a trio every 0.02 s of its one second, about fifty, light and
// dark grey in turn.
TEST_F(EffectEmitters, SmokeBallMakesATrioEveryFiftiethLightAndDarkInTurn) {
    auto* ball = new efEffect::CSmokeBall(runtime, kCentre, 1.0);
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"ef072"});
    std::vector<std::uint32_t> greys;
    int trios = 0;
    step(0.0);
    for (int i = 0; i < 200 && alive(ball); ++i) {
        step(0.02);
        const std::vector<CBillboard*> made = fresh("smoke_00");
        ASSERT_EQ(made.size() % 3, 0u);
        for (std::size_t k = 0; k < made.size(); k += 3) {
            EXPECT_EQ(made[k]->base.colour & 0xFFFFFFu, made[k + 2]->base.colour & 0xFFFFFFu);
            greys.push_back(made[k]->base.colour & 0xFFFFFFu);
            ++trios;
        }
    }
    EXPECT_FALSE(alive(ball));
    EXPECT_GE(trios, 48);
    EXPECT_LE(trios, 51);
    ASSERT_FALSE(greys.empty());
    EXPECT_EQ(greys[0], efEffect::CSmokeBall::kDark);
    for (std::size_t i = 1; i < greys.size(); ++i)
        EXPECT_NE(greys[i], greys[i - 1]) << i;
}

// A rate of 0 or below ends at once (mended: it lived for ever).
TEST_F(EffectEmitters, SmokeBallWithoutARateEndsAtOnce) {
    for (double rate : {0.0, -1.0, std::nan("")}) {
        auto* ball = new efEffect::CSmokeBall(runtime, kCentre, rate);
        step(0.0);
        EXPECT_FALSE(alive(ball)) << rate;
    }
    EXPECT_TRUE(all_billboards().empty());
}

TEST_F(EffectEmitters, ExplodeWithLifetimeZeroEndsWithoutAPuff) {
    auto* explode =
        new efEffect::CExplode(runtime, kCentre, 1.0f, 0.0f, 3.0f, 1, 0xFFC85032u, 1, 0, 0.0);
    step(0.0);
    EXPECT_FALSE(alive(explode));
    EXPECT_TRUE(all_billboards().empty());
}

// The fixed mode: four puffs per 0.1 s on a disc.
TEST_F(EffectEmitters, ExplodeInTheFixedModeMakesFourPuffsPerPeriod) {
    auto* explode =
        new efEffect::CExplode(runtime, kCentre, 1.0f, 2.0f, FLT_MAX, 0, 0xFFC85032u, 1, 1, 1.0);
    EXPECT_EQ(explode->period, 0.1);
    step(0.0);
    EXPECT_TRUE(fresh("explo_00").empty());
    for (int i = 0; i < 3; ++i) {
        step(0.1);
        const std::vector<CBillboard*> made = fresh("explo_00");
        EXPECT_EQ(made.size(), 4u) << i;
        for (CBillboard* b : made) {
            EXPECT_EQ(b->base.position[1], kCentre[1]);
            EXPECT_LE(distance_from_centre(b->base), 2.0f + 1e-5f);
            EXPECT_EQ(b->draw_mask, 1u);
            EXPECT_EQ(b->depth_test, 1);
        }
    }
    EXPECT_EQ(explode->count, 12u);
}

// sqrt(u) R spreads the puffs evenly over the disc: the mean of r² is R² / 2.
TEST_F(EffectEmitters, ExplodeInTheFixedModeFillsTheDiscEvenly) {
    mix_seed();
    auto* explode =
        new efEffect::CExplode(runtime, kCentre, 1.0f, 2.0f, FLT_MAX, 0, 0xFFC85032u, 1, 0, 100.0);
    step(0.0);
    step(30.0);
    const std::vector<CBillboard*> made = fresh("explo_00");
    ASSERT_GE(made.size(), 1000u);
    EXPECT_EQ(made.size(), explode->count);
    double sum = 0.0;
    for (CBillboard* b : made) {
        const double r = distance_from_centre(b->base);
        sum += r * r;
    }
    EXPECT_NEAR(sum / static_cast<double>(made.size()), 2.0, 0.15);
}

// The growing mode keeps going until its first puff, then to its lifetime;
// a sphere emits every 0.05 s; the puffs take the mask and depth byte.
TEST_F(EffectEmitters, ExplodeGrowsItsRadiusAndTakesTheMaskForItsPuffs) {
    auto* explode =
        new efEffect::CExplode(runtime, kCentre, 1.3f, 0.0f, 4.0f, 1, 0x8CC85032u, 0x5u, 0, 0.5);
    EXPECT_EQ(explode->period, 0.05);
    step(0.0);
    EXPECT_TRUE(alive(explode));
    EXPECT_EQ(explode->count, 0u);
    step(0.3);
    const std::vector<CBillboard*> made = fresh("explo_00");
    EXPECT_EQ(made.size(), explode->count);
    EXPECT_GE(made.size(), 20u);
    for (CBillboard* b : made) {
        EXPECT_EQ(b->update_group, 5u);
        EXPECT_EQ(b->draw_mask, 5u);
        EXPECT_EQ(b->depth_test, 0);
        EXPECT_LE((b->base.colour >> 24), 0x8Cu * 199u / 255u);
        const float dx = b->base.position[0] - kCentre[0];
        const float dy = b->base.position[1] - kCentre[1];
        const float dz = b->base.position[2] - kCentre[2];
        // tj below 0.6 of the life: R at most 2.4, the spread 1.2 R.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 1.2f * 2.4f + 1e-4f);
    }
    step(0.3);
    EXPECT_FALSE(alive(explode));
}

// Inside the spawn scope the puffs run in update group 2.
TEST_F(EffectEmitters, ExplodePuffsMadeInTheSpawnScopeRunInGroupTwo) {
    runtime.spawn_scope = 1;
    auto* explode =
        new efEffect::CExplode(runtime, kCentre, 1.0f, 1.0f, FLT_MAX, 0, 0xFFFFFFFFu, 0x1u, 0, 1.0);
    runtime.spawn_scope = 0;
    EXPECT_EQ(explode->updateMask, 2u);
    step(0.0);
    step(0.1);
    const std::vector<CBillboard*> made = fresh("explo_00");
    ASSERT_FALSE(made.empty());
    for (CBillboard* b : made)
        EXPECT_EQ(b->update_group, 2u);
}

// The builders: the quick ring starts at 0.2 s with period 0.012; the
// raised one sits a quarter size up, drifting, at its start time.
TEST_F(EffectEmitters, SmokeRingBuildersSetTheirPeriodsAndTimes) {
    efEffect::CSmoke* quick = SpawnSmokeRingQuick(runtime, kCentre, 0x80FFFFFFu, 2.0f);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->time, 0.2);
    EXPECT_EQ(quick->period, 0.012);
    EXPECT_EQ(quick->startRadius, 0.0f);
    EXPECT_EQ(quick->endRadius, 2.0f);
    EXPECT_EQ(quick->hasDrift, 0);
    const float drift[3] = {0.5f, 0.0f, -0.5f};
    EXPECT_TRUE(SpawnSmokeRingRaised(runtime, kCentre, 0x80FFFFFFu, 2.0f, drift, -0.3));
    std::vector<efEffect::CSmoke*> rings;
    for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
        if (auto* s = dynamic_cast<efEffect::CSmoke*>(runtime.effects[slot]))
            rings.push_back(s);
    }
    ASSERT_EQ(rings.size(), 2u);
    efEffect::CSmoke* raised = rings[1];
    EXPECT_EQ(raised->time, -0.3);
    EXPECT_EQ(raised->period, 0.015);
    EXPECT_EQ(raised->position[1], kCentre[1] + 0.5f);
    EXPECT_EQ(raised->hasDrift, 1);
    EXPECT_EQ(raised->drift[0], 0.5f);
}

// The big explosion: two flat rings (the second 0.07 s late), two quick
// smoke rings, one flat explosion with its puff size held to 3.8..6.5,
// and its two sounds.
TEST_F(EffectEmitters, BigExplosionBuildsItsRingsSmokesAndPuffs) {
    const struct {
        float size;
        float puff;
        double life;
    } rows[] = {{4.0f, 3.8f, 0.4}, {8.0f, 5.6f, 0.8}, {13.0f, 6.5f, 0.8}};
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        sounds.clear();
        SpawnBigExplosion(runtime, kCentre, 0xC8C85032u, row.size);
        std::vector<CEffectModel*> rings = models();
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0]->time, 0.0);
        EXPECT_EQ(rings[1]->time, -0.07);
        std::vector<efEffect::CSmoke*> smokes;
        std::vector<efEffect::CExplode*> explodes;
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            if (auto* s = dynamic_cast<efEffect::CSmoke*>(runtime.effects[slot]))
                smokes.push_back(s);
            if (auto* e = dynamic_cast<efEffect::CExplode*>(runtime.effects[slot]))
                explodes.push_back(e);
        }
        ASSERT_EQ(smokes.size(), 2u);
        for (efEffect::CSmoke* s : smokes) {
            EXPECT_EQ(s->time, 0.2);
            EXPECT_EQ(s->colour, 0x78F0F0F0u);
            EXPECT_EQ(s->endRadius, 1.2f * row.size);
            EXPECT_EQ(s->position[1], kCentre[1] + row.size / 8.0f);
        }
        ASSERT_EQ(explodes.size(), 1u);
        EXPECT_NEAR(explodes[0]->puffSize, row.puff, 1e-6);
        EXPECT_NEAR(explodes[0]->lifetime, row.life, 1e-6);
        EXPECT_EQ(explodes[0]->spherical, 0);
        EXPECT_EQ(explodes[0]->mask, 0xFFFFFFFFu);
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef060", u"ef061"}));
    }
}
