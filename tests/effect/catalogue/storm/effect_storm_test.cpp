// The fire storm: its limit and end, the swirls, smoke and pillars it
// emits step by step and in long steps, its opening, the scale 0 storm and
// the mended scales; the flame pillar's draws; the storm numbers.

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/catalogue/storm/storm_fixture.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_storm_test {

class FireStorm : public storm_testing::storm_test {
protected:
    // What a storm emitted: swirl primitives, smoke billboards, pillar
    // flames (each counted once, by the steps that saw them new).
    struct counts_t {
        std::size_t swirls = 0;
        std::size_t smoke = 0;
        std::size_t pillars = 0;
    };
    void count_new(counts_t& c) {
        c.swirls += fresh_of("wind_00", seen_wind_);
        c.smoke += fresh_of("smoke_00", seen_smoke_);
        c.pillars += fresh_of("ball_05", seen_flame_);
    }
    // Steps of `dt` after the first (of no time) until the storm ends; the
    // time of its last update.
    double run(const CEffect* storm, double dt, counts_t& c) {
        double t = 0.0;
        for (int i = 0; i < 2000 && alive(storm); ++i) {
            step(i == 0 ? 0.0 : dt);
            t = i == 0 ? 0.0 : t + dt;
            count_new(c);
        }
        return t;
    }

private:
    std::size_t fresh_of(const std::string& key, std::vector<CBillboard*>& seen) {
        std::size_t n = 0;
        std::vector<CBillboard*> now = keyed(key);
        for (CBillboard* b : now) {
            bool old = false;
            for (CBillboard* s : seen)
                old = old || s == b;
            n += old ? 0 : 1;
        }
        seen = std::move(now);
        return n;
    }
    std::vector<CBillboard*> seen_wind_;
    std::vector<CBillboard*> seen_smoke_;
    std::vector<CBillboard*> seen_flame_;
};

// Scale 1.6 (number 47's): R 9.6, H 19.2, limit trunc(57.6) = 57; alive
// while t < 57 × 0.02 / 5 + 0.4 = 0.628, so at 1/60 s it ends at 38/60.
// Every swirl set (three orbits) and every pillar comes, none more.
TEST_F(FireStorm, AtScaleOnePointSixItLivesUntilPointSixTwoEight) {
    auto* storm = new efEffect::CFireStorm(runtime, kOrigin, false, 1.6f);
    EXPECT_EQ(storm->radius, 6.0f * 1.6f);
    EXPECT_EQ(storm->height, 12.0f * 1.6f);
    EXPECT_EQ(storm->swirlLimit, 57);
    counts_t c;
    const double end = run(storm, 1.0 / 60.0, c);
    EXPECT_NEAR(end, 38.0 / 60.0, 1e-9);
    EXPECT_EQ(c.swirls, 57u * 3u);
    EXPECT_EQ(c.pillars, 6u);
    // Three puffs per 0.02 s over 38/60 s: 31 marks passed.
    EXPECT_EQ(c.smoke, 31u * 3u);
}

// One step of 0.65 s after the first: all 57 sets (the rest of the 160 the
// clock asks for are dropped), all six pillars, and the storm is over.
TEST_F(FireStorm, OneLongStepEmitsUpToTheLimitsAndEnds) {
    auto* storm = new efEffect::CFireStorm(runtime, kOrigin, true, 1.6f);
    step(0.0);
    step(0.65);
    EXPECT_FALSE(alive(storm));
    EXPECT_EQ(keyed("wind_00").size(), 57u * 3u);
    EXPECT_EQ(keyed("ball_05").size(), 6u);
    EXPECT_EQ(keyed("smoke_00").size(), 32u * 3u);
}

// A step of 0.5 s passes five 0.1 s marks: five pillars, the sixth in the
// next step that passes a mark (0.61: past 0.6, whose quotient by 0.1 falls
// just short of 6).
TEST_F(FireStorm, AHalfSecondStepMakesFivePillars) {
    auto* storm = new efEffect::CFireStorm(runtime, kOrigin, false, 2.0f);
    step(0.0);
    step(0.5);
    EXPECT_EQ(storm->pillarCount, 5);
    EXPECT_EQ(keyed("ball_05").size(), 5u);
    step(0.11);
    EXPECT_EQ(storm->pillarCount, 6);
}

// Scale 0: limit 0, no swirls; smoke and pillars of no size until the time
// reaches 0.4: in steps of 1/8 s it ends at 0.5, after five pillar marks
// and 25 smoke marks.
TEST_F(FireStorm, ScaleZeroMakesNoSwirlsAndEndsAtPointFour) {
    auto* storm = new efEffect::CFireStorm(runtime, kOrigin, false, 0.0f);
    EXPECT_EQ(storm->swirlLimit, 0);
    counts_t c;
    const double end = run(storm, 0.125, c);
    EXPECT_EQ(end, 0.5);
    EXPECT_EQ(c.swirls, 0u);
    EXPECT_EQ(c.pillars, 5u);
    EXPECT_EQ(c.smoke, 25u * 3u);
    for (CBillboard* b : keyed("ball_05"))
        EXPECT_EQ(b->base.size[0], 0.0f);
    for (CBillboard* b : keyed("smoke_00"))
        EXPECT_EQ(b->base.size[0], 0.0f);
}

// Mended: a scale that is NaN, infinite or negative makes a storm of no
// size that ends at 0.4 s instead of one that never meets its limit.
TEST_F(FireStorm, ScalesThatCannotSizeAStormMakeOneOfNoSize) {
    for (const float scale :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
        ClearAllEffects(runtime);
        auto* storm = new efEffect::CFireStorm(runtime, kOrigin, false, scale);
        EXPECT_EQ(storm->scale, 0.0f) << scale;
        EXPECT_EQ(storm->swirlLimit, 0) << scale;
        counts_t c;
        EXPECT_EQ(run(storm, 0.125, c), 0.5) << scale;
        EXPECT_EQ(c.swirls, 0u) << scale;
        for (CBillboard* b : all_billboards())
            EXPECT_TRUE(finite(b->base)) << scale;
    }
}

// The first update: three flat rings of radius 15 s (the i-th 0.1 i late)
// in the scheme's colours, and six sounds; nothing else at no time.
TEST_F(FireStorm, TheOpeningMakesThreeRingsAndSixSounds) {
    struct scheme_t {
        bool blue;
        std::uint32_t first;
        std::uint32_t second;
    };
    for (const scheme_t& scheme :
         {scheme_t{false, 0xC8C86432u, 0xC8C83232u}, scheme_t{true, 0xC86464C8u, 0xC83232C8u}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        const float at[3] = {1.0f, 2.0f, 3.0f};
        auto* storm = new efEffect::CFireStorm(runtime, at, scheme.blue, 0.5f);
        EXPECT_TRUE(sounds.empty());
        step(0.0);
        EXPECT_TRUE(storm->started);
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef077", u"ef933", u"ef803", u"ef063",
                                                       u"ef064", u"ef072"}));
        const std::vector<CEffectModel*> rings = models();
        ASSERT_EQ(rings.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rings[i]->base.first_colour, scheme.first);
            EXPECT_EQ(rings[i]->base.last_colour, scheme.second);
            EXPECT_EQ(rings[i]->scale_track.first[0], 7.5f);
            EXPECT_EQ(rings[i]->lifetime, 0.4);
            EXPECT_EQ(rings[i]->depth_test, 1);
            EXPECT_NEAR(rings[i]->time, -0.1 * static_cast<double>(i), 1e-12);
        }
        EXPECT_TRUE(all_billboards().empty());
        step(1.0 / 60.0);
        EXPECT_EQ(models().size(), 3u);
        EXPECT_EQ(sounds.size(), 6u);
    }
}

// A swirl set: w = (0.9 + 0.2 u) R / 2, L = 0.7 + 0.2 u, three orbits of
// radius R / 20 at height f H about the centre from azimuth f 4π, living
// 0.33 L, 0.66 L and L, in the scheme's colours, growing to 2 w.
TEST_F(FireStorm, ASwirlSetIsThreeOrbitsAtItsHeightAndTurn) {
    mix_seed();
    const float at[3] = {1.0f, 0.0f, -1.0f};
    auto* storm = new efEffect::CFireStorm(runtime, at, true, 1.0f);
    storm->started = true;
    storm->swirlCount = 9;  // f = 9 / 36
    RandomState128 replay = runtime.random;
    // A time of 0.02 exactly: one mark, so five sets, then the smoke and no
    // pillar.
    storm->time = 0.02;
    storm->Update(0.02);
    const std::vector<CBillboard*> swirls = keyed("wind_00");
    ASSERT_EQ(swirls.size(), 15u);
    const float f = static_cast<float>(9.0 / 36.0);
    const float u = RandomFloatRange(std::pair{0.0f, 1.0f}, replay);
    const float w = (0.9f + 0.2f * u) * 6.0f * 0.5f;
    const float L = 0.7f + 0.2f * RandomFloatRange(std::pair{0.0f, 1.0f}, replay);
    const std::uint32_t colours[3] = {0x466464C8u, 0x555FBEFFu, 0x643232C8u};
    const double lives[3] = {0.33 * L, 0.66 * L, static_cast<double>(L)};
    for (int k = 0; k < 3; ++k) {
        CBillboard* const s = swirls[static_cast<std::size_t>(k)];
        EXPECT_EQ(s->base.colour, colours[k]);
        EXPECT_EQ(s->lifetime, lives[k]);
        EXPECT_EQ(s->base.size[0], w);
        EXPECT_EQ(s->size_track.first[0], 2.0f * w);
        EXPECT_EQ(s->base.position[0], 1.0f);
        EXPECT_EQ(s->base.position[1], f * 12.0f);
        EXPECT_EQ(s->base.position[2], -1.0f);
        EXPECT_EQ(s->position_track.first[0], f * 12.566371f);
        EXPECT_EQ(s->position_track.first[2], 6.0f / 20.0f);
    }
    EXPECT_EQ(storm->swirlCount, 14);
    EXPECT_EQ(keyed("smoke_00").size(), 3u);
}

// A smoke puff of the storm: k = (0.4 + 0.099999994 u) R at d = k / 2 +
// u k / 2 from the foot in the direction b, of size k / 3, rising H and
// stretching 4 times.
TEST_F(FireStorm, SmokeRisesTheStormsHeightAroundItsFoot) {
    mix_seed();
    auto* storm = new efEffect::CFireStorm(runtime, kOrigin, false, 0.0f);
    storm->started = true;
    storm->radius = 5.0f;
    storm->height = 10.0f;
    RandomState128 replay = runtime.random;
    storm->time = 0.02;
    storm->Update(0.02);
    const auto u = [&] { return RandomFloatRange(std::pair{0.0f, 1.0f}, replay); };
    const std::vector<CBillboard*> puffs = keyed("smoke_00");
    ASSERT_EQ(puffs.size(), 3u);
    for (CBillboard* puff : puffs) {
        const float k = (0.4f + 0.099999994f * u()) * 5.0f;
        const float b = u() * 6.2831855f;
        const float d = k / 2.0f + u() * k / 2.0f;
        const float s = (0.4f + 0.2f * u()) * (k / 3.0f);
        EXPECT_EQ(puff->base.position[0], std::cos(b) * d);
        EXPECT_EQ(puff->base.position[2], std::sin(b) * d);
        EXPECT_EQ(puff->base.colour, 0x64C85032u);
        EXPECT_EQ(puff->lifetime, 0.4);
        EXPECT_EQ(puff->base.size[0], s);
        EXPECT_EQ(puff->position_track.first[1], 10.0f);
        EXPECT_EQ(puff->size_track.first[1], 2.4f * s * 4.0f);
    }
    EXPECT_EQ(runtime.random, replay);
}

// The flame pillar: a "ball_05" flame of width 2 W growing up from its foot
// to the height while it narrows, and eight "ball_02" sparks thrown up:
// their size, a raw alpha 140 + x mod 115, a life from RandomUnit, then the
// direction, speed and lift, falling at 30.
TEST_F(FireStorm, AFlamePillarThrowsEightSparksThatFallBack) {
    for (const bool blue : {false, true}) {
        ClearAllEffects(runtime);
        mix_seed();
        RandomState128 replay = runtime.random;
        const float q[3] = {2.0f, 0.0f, 1.0f};
        SpawnFlamePillar(runtime, q, blue, 3.0f, 9.0f, 1.0);
        const std::vector<CBillboard*> flames = keyed("ball_05");
        ASSERT_EQ(flames.size(), 1u);
        CBillboard* const flame = flames[0];
        EXPECT_EQ(flame->base.colour, blue ? 0x646464C8u : 0x64C86432u);
        EXPECT_EQ(flame->base.size[0], 6.0f);
        EXPECT_EQ(flame->base.size[1], 0.0f);
        EXPECT_EQ(flame->base.pivot[1], 1.0f);
        EXPECT_EQ(flame->size_track.first, (std::array<float, 2>{0.0f, 9.0f}));
        EXPECT_EQ(std::get<curve_t>(flame->size_track.argument).plain(), &CurveRoot4);
        EXPECT_EQ(flame->alpha_track.first[0], 0.0f);
        EXPECT_EQ(flame->alpha_track.second[0], 0.7f);

        const std::vector<CBillboard*> sparks = keyed("ball_02");
        ASSERT_EQ(sparks.size(), 8u);
        const auto u = [&] { return RandomFloatRange(std::pair{0.0f, 1.0f}, replay); };
        for (CBillboard* spark : sparks) {
            const float k = (0.1f + 0.4f * u()) * 3.0f;
            const std::uint32_t alpha = 140u + XorShift128Next(replay) % 115u;
            const double life = 0.8 + 0.4 * RandomUnit(replay);
            const float e = u() * 6.2831855f;
            const float a = u() * 6.2831855f;
            float dir[3];
            DirectionFromAngles(e, a, dir);
            const float m = 5.0f - 4.0f * u();
            const float v = (1.0f + u()) * 9.0f / 18.0f;
            const float lift = (20.0f + 20.0f * u()) * 9.0f / 18.0f;
            EXPECT_GE(alpha, 140u);
            EXPECT_LE(alpha, 254u);
            EXPECT_EQ(spark->base.colour, alpha << 24 | (blue ? 0x6464C8u : 0xC86432u));
            EXPECT_EQ(spark->base.size[0], k);
            EXPECT_EQ(spark->lifetime, life);
            EXPECT_EQ(spark->position_track.function, &TrackBallistic);
            EXPECT_EQ(spark->position_track.first,
                      (std::array<float, 3>{m * dir[0] * v, lift + m * dir[1], m * dir[2] * v}));
            EXPECT_EQ(spark->position_track.second, (std::array<float, 3>{0.0f, -30.0f, 0.0f}));
            EXPECT_EQ(spark->alpha_track.second[0], 0.7f);
        }
        EXPECT_EQ(runtime.random, replay);
    }
}

// 47: the molotov's fire and an orange storm of 1.6; 569 a storm of s / 7;
// 244 and 375 the scaled storm; 210 hands its storm back, active.
TEST_F(FireStorm, TheStormNumbersMakeTheirStorms) {
    struct row_t {
        std::int32_t number;
        float scale;
        float storm_scale;
    };
    for (const row_t& row : {row_t{47, 5.0f, 1.6f}, row_t{569, 14.0f, 2.0f}, row_t{244, 7.0f, 1.0f},
                             row_t{375, 3.5f, 0.5f}}) {
        ClearAllEffects(runtime);
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number, row.scale));
        EXPECT_FALSE(handle) << row.number;
        const auto storms = effects_of<efEffect::CFireStorm>();
        ASSERT_EQ(storms.size(), 1u) << row.number;
        EXPECT_FALSE(storms[0]->blue);
        EXPECT_EQ(storms[0]->scale, row.storm_scale) << row.number;
        EXPECT_EQ(storms[0]->position[2], 6.0f);
    }
    ClearAllEffects(runtime);
    EffectHandle handle = SpawnEffect(runtime, request_of(210, 7.0f));
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle.owned());
    auto* storm = dynamic_cast<efEffect::CFireStorm*>(handle.get());
    ASSERT_NE(storm, nullptr);
    EXPECT_EQ(storm->scale, 1.0f);
    EXPECT_TRUE(alive(storm));
}

}  // namespace effect_storm_test
