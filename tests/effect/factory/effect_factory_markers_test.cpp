// The marker numbers and their emitters: the magic circle whole before its
// first frame, the twinkle, the barrier shell and the encounter rings
// handed back unregistered, alpha 0 and a paused update group.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_factory_markers_test {

class EffectFactoryMarkers : public factory_testing::factory_test {
protected:
    EffectHandle spawn(std::int32_t number, float scale = 1.0f) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 2.0f;
        request.position[2] = -1.0f;
        request.scale[0] = scale;
        return SpawnEffect(runtime, request);
    }
    std::size_t billboard_count() const { return all_billboards().size(); }
};

// Pre-warmed at t 1 with a step of 1 s: n(0.2) = 5 discs, n(0.1) = 10
// rings and 10 motes, n(0.6) = 1 pulse; layer 5 gives dark discs and
// "ball_02" motes; no twinkles, no crosses.
TEST_F(EffectFactoryMarkers, CircleTrapIsWholeBeforeItsFirstFrame) {
    EffectHandle trap = spawn(714, 1.5f);
    ASSERT_TRUE(trap);
    EXPECT_FALSE(trap.owned());
    auto* const circle = dynamic_cast<efEffect::CCircleTrap*>(trap.get());
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(IsEffectRegistered(runtime, circle));
    EXPECT_EQ(circle->time, 1.0);
    EXPECT_EQ(circle->marker_layer, 5);
    EXPECT_FALSE(circle->twinkles);
    EXPECT_EQ(circle->colour, 0x64FFFFFFu);

    const auto discs = keyed("circle_02");
    ASSERT_EQ(discs.size(), 5u);
    for (std::size_t k = 0; k < discs.size(); ++k) {
        EXPECT_EQ(discs[k]->base.colour, 0x78000000u);
        EXPECT_EQ(discs[k]->category, 2);
        EXPECT_FLOAT_EQ(discs[k]->base.size[0], 1.8f);
        EXPECT_NEAR(discs[k]->time, 1.0 - 0.2 * static_cast<double>(k), 1e-12);
        EXPECT_NE(dynamic_cast<CPrimitive*>(discs[k]), nullptr);
    }
    const auto rings = keyed("s_ring0");
    ASSERT_EQ(rings.size(), 10u);
    // Alpha 0x64 x 255 / 255 = 100, x 0.6 = 60 (0x3C).
    EXPECT_EQ(rings[0]->base.colour, 0x3CFFFFFFu);
    EXPECT_EQ(rings[0]->base.rotation, 1.0f);
    EXPECT_EQ(rings[0]->rotation_track.first[0], 1.2f);
    EXPECT_EQ(rings[0]->category, 5);
    const auto pulses = keyed("circle_04");
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_EQ(pulses[0]->base.colour, 0x46FFFFFFu);
    EXPECT_FLOAT_EQ(pulses[0]->size_track.first[0], 2.1f);
    const auto motes = keyed("ball_02");
    ASSERT_EQ(motes.size(), 10u);
    for (const CBillboard* mote : motes) {
        EXPECT_EQ(mote->category, 5);
        EXPECT_EQ(mote->base.size[1], 2.0f * mote->base.size[0]);
        const float dx = mote->base.position[0] - 2.0f;
        const float dz = mote->base.position[2] + 1.0f;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 1.5f + 1e-5f);
        EXPECT_GT(mote->position_track.first[1], mote->base.position[1]);
    }
    EXPECT_TRUE(keyed("ball_03").empty());
    EXPECT_TRUE(keyed("cross_00").empty());
}

// Layer 6 makes lighter discs and "ball_03" motes; with twinkles n(0.25) =
// 4 crosses at t 1, each 0.25 s younger than the one before.
TEST_F(EffectFactoryMarkers, CircleOnLayerSixWithTwinklesMakesLightDiscsBallMotesAndCrosses) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    EmitTrapCircle(runtime, p, 0xFFFFFFFFu, 1.0f, 255, 6, true, 1.0, 1.0);
    const auto discs = keyed("circle_02");
    ASSERT_EQ(discs.size(), 5u);
    EXPECT_EQ(discs[0]->base.colour, 0x3C000000u);
    EXPECT_EQ(keyed("ball_03").size(), 10u);
    EXPECT_TRUE(keyed("ball_02").empty());
    EXPECT_EQ(keyed("s_ring0")[0]->category, 6);
    const auto crosses = keyed("cross_00");
    ASSERT_EQ(crosses.size(), 4u);
    for (std::size_t k = 0; k < crosses.size(); ++k) {
        EXPECT_EQ(crosses[k]->base.colour, 0x00505050u);
        EXPECT_EQ(crosses[k]->category, 5);
        EXPECT_NEAR(crosses[k]->time, 1.0 - 0.25 * static_cast<double>(k), 1e-12);
        // Toward (255 x (128 + x mod 127) / 255) / 255: 128/255 to 254/255.
        const float target = crosses[k]->alpha_track.first[0];
        EXPECT_GE(target, 128.0f / 255.0f - 1e-6f);
        EXPECT_LE(target, 254.0f / 255.0f + 1e-6f);
        EXPECT_EQ(crosses[k]->alpha_track.function, TrackLerpScalar);
    }
}

TEST_F(EffectFactoryMarkers, TwinkleNumberHandsBackARegisteredTwinkle) {
    EffectHandle twinkle = spawn(713);
    ASSERT_TRUE(twinkle);
    EXPECT_FALSE(twinkle.owned());
    auto* const t = dynamic_cast<efEffect::CTwinkle*>(twinkle.get());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(IsEffectRegistered(runtime, t));
    EXPECT_EQ(t->colour, 0xFFFFFFFFu);
    EXPECT_EQ(billboard_count(), 0u);
    // n(0.2) over 0.5 s of steps: 2 crosses, flickering toward at most
    // (255 x 254 / 255) / 255.
    step(0.0);
    for (int i = 0; i < 30; ++i)
        step(1.0 / 60.0);
    const auto crosses = keyed("cross_00");
    EXPECT_EQ(crosses.size(), 2u);
}

// 60 shells already under way, 0.3 s apart: only those younger than 1.6 s
// (ages 0 to 1.5, six) survive their first update.
TEST_F(EffectFactoryMarkers, BarrierComesBackUnregisteredAndShowsSixOfItsSixtyShells) {
    EffectHandle barrier = spawn(715, 2.0f);
    ASSERT_TRUE(barrier);
    EXPECT_TRUE(barrier.owned());
    auto* const b = dynamic_cast<efEffect::CMagicBarrier*>(barrier.get());
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(IsEffectRegistered(runtime, b));
    EXPECT_EQ(b->flags & CEffect::kRegistered, 0u);
    EXPECT_EQ(b->colour, 0xC8C85032u);
    EXPECT_EQ(b->alpha, 255);
    const auto shells = keyed("mag_deff");
    ASSERT_EQ(shells.size(), 60u);
    EXPECT_EQ(shells[0]->base.position[1], 2.0f);
    EXPECT_FLOAT_EQ(shells[0]->size_track.first[0], 3.4f);
    EXPECT_NEAR(shells[59]->time, 59 * 0.3, 1e-9);
    step(0.0);
    EXPECT_EQ(keyed("mag_deff").size(), 6u);
}

TEST_F(EffectFactoryMarkers, EncountComesBackUnregistered) {
    EffectHandle encount = spawn(716);
    ASSERT_TRUE(encount);
    EXPECT_TRUE(encount.owned());
    auto* const e = dynamic_cast<efEffect::CEncount*>(encount.get());
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(IsEffectRegistered(runtime, e));
    EXPECT_EQ(e->alpha, 255);
    EXPECT_EQ(runtime.effect_count, 0);
}

// Each emitter made, activated when it came back inactive, set to alpha 0
// and run for half a second: only the encounter rings go on.
TEST_F(EffectFactoryMarkers, AlphaZeroStopsEveryEmitterButTheEncounterRings) {
    struct row_t {
        const char* name;
        std::function<CEffect*()> make;
        bool emits;
    };
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const row_t rows[] = {
        {"circle", [&] { return spawn(714).get(); }, false},
        {"twinkle", [&] { return spawn(713).get(); }, false},
        {"smoke",
         [&] {
             SpawnSmokeTest(runtime, p, 1.0f);
             return effects_of<efEffect::CSmokeTest>().back();
         },
         false},
        {"barrier", [&] { return spawn(715).Activate(1); }, false},
        {"encount", [&] { return spawn(716).Activate(1); }, true},
    };
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        CEffect* const effect = row.make();
        ASSERT_NE(effect, nullptr) << row.name;
        step(0.0);
        effect->SetAlpha(0);
        const std::size_t before = billboard_count();
        for (int i = 0; i < 30; ++i)
            step(1.0 / 60.0);
        EXPECT_TRUE(IsEffectAlive(runtime, effect->handle())) << row.name;
        if (row.emits)
            EXPECT_GT(billboard_count(), before) << row.name;
        else
            EXPECT_LE(billboard_count(), before) << row.name;
    }
}

// With only group 2 running the emitters of group 1 get steps of 0: they
// emit nothing and stay registered.
TEST_F(EffectFactoryMarkers, APausedGroupEmitsNothingAndStaysAlive) {
    EffectHandle trap = spawn(714);
    CEffect* const encount = spawn(716).Activate(1);
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnSmokeTest(runtime, p, 1.0f);
    step(0.0);
    runtime.run_mask = 2;
    // Pieces already made age out, so only count the ones that appear.
    const auto smoke_before = keyed("smoke_00").size();
    const auto motes_before = keyed("ball_02").size();
    for (int i = 0; i < 30; ++i)
        step(1.0 / 60.0);
    EXPECT_EQ(keyed("smoke_00").size(), smoke_before);
    EXPECT_LE(keyed("ball_02").size(), motes_before);
    EXPECT_TRUE(IsEffectAlive(runtime, trap->handle()));
    EXPECT_TRUE(IsEffectAlive(runtime, encount->handle()));
    EXPECT_EQ(trap->time, 1.0);
    // The emitters' own check: handed a step while their group is paused,
    // they take it as 0.
    auto* const circle = dynamic_cast<efEffect::CCircleTrap*>(trap.get());
    const std::size_t before = all_billboards().size();
    circle->time = 5.0;
    circle->Update(1.0);
    EXPECT_EQ(all_billboards().size(), before);
    runtime.run_mask = 0xFFFFFFFFu;
    circle->Update(1.0);
    EXPECT_GT(all_billboards().size(), before);
}

// Smoke trios every 0.06 / rate s; a rate of 0 or below, or NaN, emits
// nothing (the emission refuses the period).
TEST_F(EffectFactoryMarkers, SmokeSourceEmitsByItsRateAndNotAtAllWithABadRate) {
    struct row_t {
        double rate;
        std::size_t puffs;  // three per trio over 0.1 s
    };
    const row_t rows[] = {{1.0, 3}, {2.0, 9}, {0.0, 0}, {-1.0, 0}, {std::nan(""), 0}};
    const float p[3] = {0.0f, 1.0f, 0.0f};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        SpawnSmokeTest(runtime, p, 0.25f);
        efEffect::CSmokeTest* const smoke = effects_of<efEffect::CSmokeTest>().back();
        smoke->rate = row.rate;
        step(0.0);
        for (int i = 0; i < 6; ++i)
            step(1.0 / 60.0);
        const auto puffs = keyed("smoke_00");
        EXPECT_EQ(puffs.size(), row.puffs) << row.rate;
        for (const CBillboard* puff : puffs) {
            EXPECT_EQ(puff->base.colour >> 24, 0x80u);
            EXPECT_EQ(puff->category, 2);
        }
        EXPECT_TRUE(IsEffectAlive(runtime, smoke->handle()));
    }
}

}  // namespace effect_factory_markers_test
