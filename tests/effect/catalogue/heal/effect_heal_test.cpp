// The healing spirals and the simple heal: their particle counts and ends,
// the burst and flash steps of the sparkling style, the stop signal and a
// moving target.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/heal/heal_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_heal_test {

constexpr double kDt = 1.0 / 64.0;

class EffectHeal : public heal_testing::heal_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
};

// 35 steps of two "ball_05" particles (one per 0.02 s up to 0.7 s), the
// first false in the update whose time reaches 0.7 s; "ef071" at the start.
TEST_F(EffectHeal, PlainSpiralMakesSeventyParticlesAndEndsAtPointSeven) {
    auto* const heal = new efEffect::CHeal(runtime, kAt, 0xC828C828u, 1.0f, 1.0f, 0, false);
    EXPECT_EQ(played(u"ef071"), 1u);
    EXPECT_EQ(heal->category, 16);
    const std::vector<std::size_t> counts = run_counting(heal, kDt, "ball_05");
    EXPECT_EQ(total(counts), 70u);
    // Steps 0..44 lived; the update of step 45 (time 0.703125) ended it.
    EXPECT_EQ(counts.size(), 46u);
    EXPECT_EQ(keyed("cross_00").size(), 0u);
    for (CBillboard* b : keyed("ball_05")) {
        EXPECT_EQ(b->base.colour, 0xC828C828u);
        EXPECT_EQ(b->position_track.function, TrackRate3);
        EXPECT_EQ(b->alpha_track.function, TrackFadeInHoldOut);
        EXPECT_EQ(b->alpha_track.first[0], 0.1f);
        EXPECT_EQ(b->alpha_track.second[0], 0.7f);
        EXPECT_GE(b->lifetime, 0.5);
        EXPECT_LT(b->lifetime, 0.8);
    }
}

// The spiral narrows: radius 3 height at the bottom, 0 at the top (5
// height up); the two particles of a step stand opposite.
TEST_F(EffectHeal, SpiralNarrowsToTheTop) {
    auto* const heal = new efEffect::CHeal(runtime, kAt, 0xC828C828u, 2.0f, 1.0f, 0, false);
    step(0.0);
    step(0.02);
    std::vector<CBillboard*> first = made("ball_05");
    ASSERT_EQ(first.size(), 2u);
    // The step instant 0: angle 0, radius 6.
    EXPECT_FLOAT_EQ(first[0]->base.position[0] + first[1]->base.position[0], 2.0f);
    EXPECT_FLOAT_EQ(std::fabs(first[0]->base.position[0] - first[1]->base.position[0]), 12.0f);
    EXPECT_FLOAT_EQ(first[0]->base.position[1], 2.0f);
    heal->time = 0.67;
    step(0.02);
    std::vector<CBillboard*> top = made("ball_05");
    ASSERT_EQ(top.size(), 2u);
    // The instant 0.67 is near the top: y = 2 + 10 × 0.67 / 0.7, radius
    // 6 (1 - 0.67 / 0.7)^(1/4).
    EXPECT_NEAR(top[0]->base.position[1], 2.0f + 10.0f * 0.67f / 0.7f, 1e-4f);
    const double r = 6.0 * std::sqrt(std::sqrt(1.0 - 0.67 / 0.7));
    EXPECT_NEAR(std::hypot(top[0]->base.position[0] - 1.0f, top[0]->base.position[2] - 3.0f), r,
                1e-4);
    EXPECT_TRUE(alive(heal));
}

// Sparkling with two flashes: 32 bursting crosses at 0.7 s with "ef108",
// the clock restarted, then two flash steps 0.05 s apart (two cross
// flashes each), the second ending it.
TEST_F(EffectHeal, SparklingBurstsThenMakesItsFlashSteps) {
    auto* const heal = new efEffect::CHeal(runtime, kAt, 0xC85050F0u, 1.0f, 1.0f, 2, true);
    step(0.0);
    made("cross_00");
    std::size_t spiral = 0;
    while (heal->phase == 0) {
        step(kDt);
        const std::size_t n = made("cross_00").size();
        if (heal->phase == 1) {
            EXPECT_EQ(n, 2u * 1u + 32u);  // the last spiral step, then the burst
            EXPECT_DOUBLE_EQ(heal->time, 0.0);
            EXPECT_EQ(played(u"ef108"), 1u);
        } else {
            spiral += n;
            EXPECT_EQ(played(u"ef108"), 0u);
        }
    }
    EXPECT_EQ(spiral + 2u, 70u);
    // The burst's crosses fly from the top with a ballistic track.
    std::size_t ballistic = 0;
    for (CBillboard* b : keyed("cross_00")) {
        if (b->position_track.function == TrackBallistic) {
            ++ballistic;
            EXPECT_FLOAT_EQ(b->base.position[1], 2.0f + 5.0f);
            EXPECT_EQ(b->position_track.second[1], -10.0f);
            EXPECT_EQ(b->base.colour, 0x005050F0u);
        }
    }
    EXPECT_EQ(ballistic, 32u);
    made("cross_01");
    std::vector<double> flashTimes;
    for (int i = 1; i <= 20 && alive(heal); ++i) {
        step(kDt);
        const std::size_t flashes = made("cross_01").size();
        if (flashes != 0) {
            EXPECT_EQ(flashes, 2u);
            flashTimes.push_back(i * kDt);
        }
    }
    EXPECT_FALSE(alive(heal));
    ASSERT_EQ(flashTimes.size(), 2u);
    EXPECT_DOUBLE_EQ(flashTimes[0], 4 * kDt);  // passes 0.05
    EXPECT_DOUBLE_EQ(flashTimes[1], 7 * kDt);  // passes 0.10
    for (CBillboard* b : keyed("cross_01")) {
        EXPECT_EQ(b->base.colour, 0xFF5050F0u);
        EXPECT_FLOAT_EQ(b->base.rotation, 0.7853982f);
    }
}

// Sparkling without flashes ends at its burst, silent after "ef071".
TEST_F(EffectHeal, SparklingWithoutFlashesEndsAtItsBurst) {
    auto* const heal = new efEffect::CHeal(runtime, kAt, 0xC85050F0u, 1.0f, 1.0f, 0, true);
    const std::vector<std::size_t> counts = run_counting(heal, kDt, "cross_00");
    EXPECT_EQ(total(counts), 70u + 32u);
    EXPECT_EQ(played(u"ef108"), 0u);
    EXPECT_EQ(keyed("cross_01").size(), 0u);
}

// The sparkling particles twinkle: alpha 0 in the colour, a lerp along the
// five-pulse curve to ((x mod 127) + 128) × alpha / 255 / 255, and turn by
// half a turn to a full turn either way.
TEST_F(EffectHeal, SparklingParticlesTwinkleAndTurn) {
    auto* const heal = new efEffect::CHeal(runtime, kAt, 0x805050F0u, 1.0f, 1.0f, 0, true);
    step(0.0);
    step(0.105);
    (void)heal;
    const std::vector<CBillboard*> crosses = keyed("cross_00");
    ASSERT_EQ(crosses.size(), 10u);
    for (CBillboard* b : crosses) {
        EXPECT_EQ(b->base.colour >> 24, 0u);
        EXPECT_EQ(b->alpha_track.function, TrackLerpScalar);
        EXPECT_GE(b->alpha_track.first[0], 64.0f / 255.0f);
        EXPECT_LE(b->alpha_track.first[0], 127.0f / 255.0f);
        const float turn = std::fabs(b->rotation_track.first[0] - b->base.rotation);
        EXPECT_GE(turn, 3.1415f);
        EXPECT_LE(turn, 6.2832f);
        EXPECT_GE(b->lifetime, 1.1 - 1e-6);
        EXPECT_LT(b->lifetime, 1.76 + 1e-6);
    }
}

// SetParam3 (0) ends either heal at its next update; other values do not.
TEST_F(EffectHeal, StopSignalEndsEitherHealAtItsNextUpdate) {
    for (bool sparkling : {false, true}) {
        auto* const heal = new efEffect::CHeal(runtime, kAt, 0xC85050F0u, 1.0f, 1.0f, 2, sparkling);
        step(0.0);
        heal->SetParam3(5);
        step(kDt);
        EXPECT_TRUE(alive(heal));
        heal->SetParam3(0);
        step(kDt);
        EXPECT_FALSE(alive(heal)) << sparkling;
    }
    auto* const simple = new efEffect::CSimpleHeal(runtime, kAt, 1.0f);
    simple->SetParam3(0);
    simple->time = kDt;
    EXPECT_FALSE(simple->Update(kDt));
    EXPECT_EQ(made("cross_00").size(), 0u);
    delete simple;
}

// A moved heal spawns at the new point; the particles already out stay.
TEST_F(EffectHeal, MovedHealSpawnsAtTheNewPoint) {
    auto* const heal = new efEffect::CHeal(runtime, kAt, 0xC828C828u, 1.0f, 1.0f, 0, false);
    step(0.0);
    step(0.02);
    const std::vector<CBillboard*> before = made("ball_05");
    ASSERT_EQ(before.size(), 2u);
    const float beforeX = before[0]->base.position[0];
    const float moved[3] = {21.0f, 2.0f, 3.0f};
    heal->SetPosition(moved);
    step(0.02);
    const std::vector<CBillboard*> after = made("ball_05");
    ASSERT_EQ(after.size(), 2u);
    for (CBillboard* b : after) {
        EXPECT_GT(b->base.position[0], 21.0f - 3.0f - 1e-4f);
        EXPECT_LT(b->base.position[0], 21.0f + 3.0f + 1e-4f);
    }
    EXPECT_EQ(before[0]->base.position[0], beforeX);
    EXPECT_LT(before[0]->base.position[0], 5.0f);
}

// The simple heal: one falling cross per 0.01 s, two flash steps in its
// first 0.2 s (two cross flashes each), false from 0.4 s; never
// registered.
TEST_F(EffectHeal, SimpleHealCrossesFlashesAndEnd) {
    auto* const simple = new efEffect::CSimpleHeal(runtime, kAt, 1.0f);
    EXPECT_FALSE(IsEffectRegistered(runtime, simple));
    EXPECT_EQ(simple->colourRGB, 0x5050F0u);
    EXPECT_EQ(simple->alpha, 200);
    std::size_t crosses = 0;
    std::vector<double> flashTimes;
    bool alive = true;
    int updates = 0;
    while (alive && updates < 100) {
        const double dt = updates == 0 ? 0.0 : kDt;
        simple->time += dt;
        alive = simple->Update(dt);
        step(0.0);
        crosses += made("cross_00").size();
        if (made("cross_01").size() != 0)
            flashTimes.push_back(simple->time);
        ++updates;
    }
    // The update at 26/64 s ends it, with 40 crosses by then; the flash
    // steps come in the updates that pass 0.1 and 0.2 s.
    EXPECT_DOUBLE_EQ(simple->time, 26 * kDt);
    EXPECT_EQ(crosses, 40u);
    ASSERT_EQ(flashTimes.size(), 2u);
    EXPECT_DOUBLE_EQ(flashTimes[0], 7 * kDt);
    EXPECT_DOUBLE_EQ(flashTimes[1], 13 * kDt);
    for (CBillboard* b : keyed("cross_00")) {
        EXPECT_EQ(b->base.colour, 0x005050F0u);
        EXPECT_EQ(b->position_track.function, TrackLerp3);
        EXPECT_LT(b->position_track.first[1], b->base.position[1] - 3.0f + 1e-4f);
    }
    delete simple;
}

}  // namespace effect_heal_test
