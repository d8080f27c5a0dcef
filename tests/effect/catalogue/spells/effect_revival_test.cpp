// The revival: its columns, the falling crosses until 1 s, the flares and
// the first wind pair at 1.2 s, the end at the tenth pair; numbers 25, 317
// and 416.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/catalogue/spells/spells_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace revival_test {

// Drives the revival to just before a moment of interest, takes one short step across it and looks
// at what that step made. The columns exist as soon as the constructor returns, while crosses,
// flares and wind come from updates. run_to does the approach in small steps, so a large jump does
// not blur which step made what. Tests that loop over cases clear all effects between rounds,
// since the lookups by texture or type would otherwise count leftovers from the round before.
class Revival : public spells_testing::spells_test {
protected:
    const float p_[3] = {1.0f, 2.0f, -3.0f};

    // Steps to `t` from a first step of 0, in steps of at most 1/60 s.
    void run_to(const CEffect* effect, double t) {
        // The effect must stay alive up to `t`, because its clock is read before every step, and
        // `t` must not lie behind that clock or the last step would be negative.
        step(0.0);
        while (effect->time + 1.0 / 60.0 < t)
            step(1.0 / 60.0);
        // The remainder brings the clock to `t`. For 1.19 the loop makes 71 steps, to about 1.1833
        // s, and this one adds the last 0.0067 s.
        step(t - effect->time);
    }
};

}  // namespace revival_test

using namespace revival_test;

TEST_F(Revival, TwoColumnsScrollOppositeWays) {
    for (const bool light : {true, false}) {
        new efEffect::CRevival(runtime, p_, 2.0f, 1, 2.0f, light);
        // No step has run yet, so these columns can only come from the constructor.
        const std::vector<CPrimitive*> columns = primitives("effect01");
        ASSERT_EQ(columns.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const CPrimitive* c = columns[static_cast<std::size_t>(i)];
            EXPECT_EQ(c->lifetime, 1.8);
            EXPECT_FLOAT_EQ(c->base.position[1], 2.0f + 19.2f);
            EXPECT_EQ(c->base.size[0], 1.0f);
            EXPECT_EQ(c->base.size[1], 0.0f);
            EXPECT_EQ(c->base.pivot[1], 1.0f);
            EXPECT_EQ(c->base.uv[1], 0.01f);
            EXPECT_EQ(c->base.colour, light ? 0x50FFFFFFu : 0x505A5AE6u);
            EXPECT_EQ(c->mode, 1);
            EXPECT_EQ(c->face_camera, 1);
            EXPECT_EQ(c->depth_test, 0);
            EXPECT_EQ(c->size_track.first[0], 2.4f);
            EXPECT_EQ(c->size_track.first[1], -12.0f);
            EXPECT_EQ(c->uv_track.function, &TrackRate4);
            EXPECT_EQ(c->uv_track.first[0], i == 0 ? 0.5f : -0.5f);
            // Entries 0 and 2 get the same rate, so the two coordinates move together and the
            // distance between them stays as it was.
            EXPECT_EQ(c->uv_track.first[2], i == 0 ? 0.5f : -0.5f);
        }
        // Without this the second round would find four columns instead of two.
        ClearAllEffects(runtime);
    }
    // Clearing the effects leaves the list of sounds alone, so the count covers both rounds, one
    // sound for each revival.
    EXPECT_EQ(heard(u"ef107"), 2);
}

// Crosses per 0.02 s in the colour of the set, falling 5 to 6 sizes.
TEST_F(Revival, CrossesFallEveryFiftiethOfASecond) {
    auto* revival = new efEffect::CRevival(runtime, p_, 2.0f, 0, 0.0f, false);
    step(0.0);
    step(0.1);
    const std::vector<CBillboard*> crosses = fresh("cross_00");
    // One cross for each 0.02 s period in the step: 0.1 / 0.02 = 5.
    ASSERT_EQ(crosses.size(), 5u);
    for (CBillboard* c : crosses) {
        EXPECT_EQ(c->base.colour, 0xC83232C8u);
        EXPECT_GE(c->lifetime, 1.2);
        EXPECT_LT(c->lifetime, 1.8);
        // The track's target lies below the start, so the difference is positive; at size 2, five
        // to six sizes are 10 to 12.
        const float drop = c->base.position[1] - c->position_track.first[1];
        EXPECT_GE(drop, 10.0f - 1e-4f);
        EXPECT_LE(drop, 12.0f + 1e-4f);
        const float rho = std::hypot(c->base.position[0] - 1.0f, c->base.position[2] + 3.0f);
        EXPECT_GE(rho, 0.2f - 1e-5f);
        EXPECT_LE(rho, 1.2f + 1e-5f);
        EXPECT_EQ(c->alpha_track.argument, track_argument_t(curve_t(CurveAbsSin1800)));
        EXPECT_GE(c->alpha_track.first[0], 100.0f / 255.0f);
        EXPECT_LE(c->alpha_track.first[0], 199.0f / 255.0f);
        // The direction of the turn is random, so only its amount is checked, from half a turn to
        // a full one.
        const float turn = std::fabs(c->rotation_track.first[0] - c->base.rotation);
        EXPECT_GE(turn, 3.1415927f - 1e-5f);
        EXPECT_LE(turn, 6.2831855f + 1e-5f);
        EXPECT_EQ(c->depth_test, 1);
    }
    EXPECT_TRUE(alive(revival));
}

// The phase ends as t passes 1.0: a step from 0.99 to 1.01 makes none.
TEST_F(Revival, StepPastOneSecondMakesNoCross) {
    auto* revival = new efEffect::CRevival(runtime, p_, 2.0f, 0, 0.0f, true);
    run_to(revival, 0.99);
    // Called for its side effect: it uses up the crosses made until 0.99 s, so that the next look
    // sees those of the last step alone.
    fresh("cross_00");
    step(0.02);
    EXPECT_TRUE(fresh("cross_00").empty());
}

struct flare_case_t {
    std::int32_t waves;
    float flash;
    std::size_t crosses;  // "cross_01": the white flare and two per wave
    int sounds;           // "ef108" and "ef112" each
};

// In the update passing 1.2 s: the flares and the first wind pair.
TEST_F(Revival, FlaresAndFirstWindPairComeTogetherAtOnePointTwo) {
    // The crosses are one for a flash above 0 plus two per wave: 3 waves with a flash give 1 + 6 =
    // 7. The sounds depend on the waves alone and play once however many there are, so a flash
    // without waves is silent.
    for (const flare_case_t c : {flare_case_t{0, 0.0f, 0u, 0}, flare_case_t{0, 2.0f, 1u, 0},
                                 flare_case_t{2, 0.0f, 4u, 1}, flare_case_t{3, 1.0f, 7u, 1}}) {
        // Sounds outlive ClearAllEffects, so each case has to start from an empty list for its
        // counts to be its own.
        sounds.clear();
        auto* revival = new efEffect::CRevival(runtime, p_, 2.0f, c.waves, c.flash, true);
        run_to(revival, 1.19);
        EXPECT_TRUE(keyed("cross_01").empty());
        EXPECT_TRUE(keyed("wind_00").empty());
        step(0.02);
        EXPECT_EQ(keyed("cross_01").size(), c.crosses) << c.waves << " " << c.flash;
        // The wind pair comes in every case, even with no waves and no flash.
        EXPECT_EQ(keyed("wind_00").size(), 2u);
        EXPECT_EQ(heard(u"ef108"), c.sounds);
        EXPECT_EQ(heard(u"ef112"), c.sounds);
        ClearAllEffects(runtime);
    }
}

// The wave flares: 0.05 s apart by wave, within 3 to 6 of 2.5 above.
TEST_F(Revival, WaveFlaresAreLateByWave) {
    // With a flash of 0 there is no white flare, so every "cross_01" found belongs to a wave.
    auto* revival = new efEffect::CRevival(runtime, p_, 2.0f, 3, 0.0f, true);
    run_to(revival, 1.19);
    step(0.02);
    const std::vector<CBillboard*> flares = keyed("cross_01");
    ASSERT_EQ(flares.size(), 6u);
    for (std::size_t i = 0; i < flares.size(); ++i) {
        const CBillboard* f = flares[i];
        // Wave l waits 0.05 l s; the waiting ones have counted this step
        // down already.
        const double wait = 0.05 * static_cast<double>(i / 2);
        if (i < 2)
            EXPECT_EQ(f->time, 0.0);
        else
            EXPECT_NEAR(f->time, -wait + 0.02, 1e-12) << i;
        const float dx = f->base.position[0] - 1.0f;
        // The centre is 2.5 above the foot point's height of 2, so 4.5; the reach is measured in
        // all three directions.
        const float dy = f->base.position[1] - 4.5f;
        const float dz = f->base.position[2] + 3.0f;
        const float reach = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_GE(reach, 3.0f - 1e-4f);
        EXPECT_LE(reach, 6.0f + 1e-4f);
    }
}

// Pairs at 1.2, 1.3, ... s: the tenth, at 2.1 s, ends it.
TEST_F(Revival, EndsAtTheTenthWindPair) {
    auto* revival = new efEffect::CRevival(runtime, p_, 2.0f, 0, 0.0f, true);
    // Nine gaps of 0.1 s after the first pair at 1.2 s give 2.1 s. The end can only fall on a
    // step, so one step of difference is allowed.
    const double end = run_out(revival, 1.0 / 60.0);
    EXPECT_NEAR(end, 2.1, 1.0 / 60.0);
}

TEST_F(Revival, NumbersPassTheirWavesFlareAndColours) {
    struct case_t {
        std::int32_t number;
        float param1;
        std::int32_t waves;
        float flash;
        bool light;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For number 25 the parameter becomes the wave count: 2.7 drops its fraction to 2, NaN gives 0
    // and 1e9 stops at 1000. Converting NaN or a float too large for the integer type is undefined
    // in C++, so the limits have to apply before the conversion. Number 416 yields 3 waves even
    // when given 9.
    for (const case_t c : {case_t{25, 2.7f, 2, 3.0f, true}, case_t{25, nan, 0, 3.0f, true},
                           case_t{25, 1e9f, 1000, 3.0f, true}, case_t{317, 4.0f, 4, 0.0f, false},
                           case_t{416, 9.0f, 3, 0.0f, true}}) {
        EffectRequest request = request_of(c.number, 3.0f);
        request.set_param1(c.param1);
        EXPECT_FALSE(SpawnEffect(runtime, request));
        const std::vector<efEffect::CRevival*> made = effects_of<efEffect::CRevival>();
        ASSERT_EQ(made.size(), 1u) << c.number;
        EXPECT_EQ(made[0]->waves, c.waves) << c.number;
        EXPECT_EQ(made[0]->flashSize, c.flash);
        EXPECT_EQ(made[0]->light, c.light);
        EXPECT_EQ(made[0]->size, 3.0f);
        // Each round expects exactly one revival, so the last one has to go first.
        ClearAllEffects(runtime);
    }
}
