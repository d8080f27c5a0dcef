// The fire bomb: smoke every 0.01 s, sparks up to their count (none for
// period 0, no draw for equal speed ends), flames every 0.18 s up to three
// (none without a flame size), a long frame, the small tier's timing, the
// flame cone and ring, the smoke puff's rule and the tiers' sounds.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random_range.h"
#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/impact/impact_fixture.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_molotov_test {

class EffectMolotov : public impact_testing::impact_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
    static constexpr double kDt = 1.0 / 128.0;  // exact in binary

    // A molotov of the small tier's values at size 2, with the spark
    // period, count, speed and flame size given.
    efEffect::CMolotov* make(double period, std::int32_t count, float speed, float flame) {
        return new efEffect::CMolotov(runtime, kAt, 0.4f, speed, count, 0xA0C85032u, 0xC8F0321Fu,
                                      period, 1.2, 2.0f, flame);
    }

    std::size_t puffs() const { return keyed("smoke_00").size(); }
    std::size_t sparks() const { return keyed("ball_03").size(); }
    std::size_t flames() const { return models_of("effect09").size(); }
};

}  // namespace effect_molotov_test

using namespace effect_molotov_test;

TEST_F(EffectMolotov, HoldsItsSmokeAndPlaysNothing) {
    auto* const bomb = make(0.04, 12, 6.0f, 1.8f);
    EXPECT_EQ(bomb->category, 16);
    EXPECT_EQ(bomb->resources.textures.size(), 1u);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(runtime.effect_count, 1);
}

// A first frame of 0.2 s: twenty puffs, five sparks (one per 0.04 s, the
// count not reached) and one flame step: a ring and a cone.
TEST_F(EffectMolotov, AFirstLongFrame) {
    make(0.04, 12, 6.0f, 1.8f);
    step(0.0);
    EXPECT_EQ(puffs(), 0u);
    step(0.2);
    EXPECT_EQ(puffs(), 20u);
    EXPECT_EQ(sparks(), 5u);
    EXPECT_EQ(flames(), 1u);
    EXPECT_EQ(keyed("circle_18").size(), 1u);
}

// The count stops the sparks inside a frame.
TEST_F(EffectMolotov, SparksStopAtTheCountInsideAFrame) {
    auto* const bomb = make(0.04, 3, 6.0f, 1.8f);
    step(0.0);
    step(0.2);
    EXPECT_EQ(sparks(), 3u);
    EXPECT_EQ(bomb->sparksMade, 3);
    step(0.2);
    EXPECT_EQ(sparks(), 3u);
}

TEST_F(EffectMolotov, FlameSizeZeroGivesSmokeAndSparksOnly) {
    for (const float flame : {0.0f, -1.0f}) {
        auto* const bomb = make(0.04, 12, 6.0f, flame);
        run_out(bomb, 1.0 / 60.0);
        EXPECT_GT(puffs(), 0u);
        EXPECT_GT(sparks(), 0u);
        EXPECT_EQ(flames(), 0u);
        EXPECT_TRUE(keyed("circle_18").empty());
        ClearAllEffects(runtime);
    }
}

TEST_F(EffectMolotov, PeriodZeroMakesNoSparks) {
    auto* const bomb = make(0.0, 12, 6.0f, 1.8f);
    run_out(bomb, 1.0 / 60.0);
    EXPECT_EQ(sparks(), 0u);
    EXPECT_GT(puffs(), 0u);
    EXPECT_GT(flames(), 0u);
}

// Speed 0: the spark stays on the spot and no draw is taken for the
// speeds. A step to 0.04 s makes four puffs (seven draws each: the size
// factor and the puff's six) and one spark (two for its lifetime, one for
// its size, one for its direction), and with a speed two more.
TEST_F(EffectMolotov, SpeedZeroTakesNoDrawForTheSpeeds) {
    for (const float speed : {0.0f, 1.0f}) {
        make(0.04, 1, speed, 0.0f);
        step(0.0);
        const RandomState128 before = runtime.random;
        step(0.04);
        const RandomState128 expected = advanced(before, 4 * 7 + 4 + (speed == 0.0f ? 0 : 2));
        EXPECT_EQ(runtime.random, expected) << speed;
        const std::vector<CBillboard*> spark = keyed("ball_03");
        ASSERT_EQ(spark.size(), 1u);
        EXPECT_EQ(spark[0]->position_track.function, &TrackDoubleHop);
        if (speed == 0.0f) {
            EXPECT_EQ(spark[0]->position_track.first, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
            at(*spark[0], 0.5 * spark[0]->lifetime);
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(spark[0]->current.position[i], kAt[i]);
        } else {
            // v in [1, 2), vy in [1, 1.5).
            const float v =
                std::hypot(spark[0]->position_track.first[0], spark[0]->position_track.first[2]);
            EXPECT_GE(v, 1.0f - 1e-6f);
            EXPECT_LT(v, 2.0f);
            EXPECT_GE(spark[0]->position_track.first[1], 1.0f);
            EXPECT_LT(spark[0]->position_track.first[1], 1.5f);
        }
        ClearAllEffects(runtime);
    }
}

// The small tier: sparks until 12 × 0.04 = 0.48 s, flames at 0.18, 0.36
// and 0.54 s, the end at 0.8 s.
TEST_F(EffectMolotov, TheSmallTierTimesItsSparksAndFlames) {
    efEffect::CMolotov* const bomb = SpawnMolotovSmall(runtime, kAt, 2.0f);
    EXPECT_EQ(bomb->sparkCount, 12);
    step(0.0);
    double t = 0.0;
    double last_spark = 0.0;
    std::vector<double> flame_times;
    while (alive(bomb)) {
        t += kDt;
        const std::int32_t sparks_before = bomb->sparksMade;
        const std::int32_t flames_before = bomb->flamesMade;
        step(kDt);
        if (!alive(bomb))
            break;
        if (bomb->sparksMade > sparks_before)
            last_spark = t;
        if (bomb->flamesMade > flames_before)
            flame_times.push_back(t);
    }
    EXPECT_GE(last_spark, 0.48);
    EXPECT_LT(last_spark, 0.48 + kDt);
    ASSERT_EQ(flame_times.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_GE(flame_times[static_cast<std::size_t>(j)], 0.18 * (j + 1));
        EXPECT_LT(flame_times[static_cast<std::size_t>(j)], 0.18 * (j + 1) + kDt);
    }
    EXPECT_GE(t, 0.8);
    EXPECT_LT(t, 0.8 + kDt);
}

// A flame: the ring from 1.6 × 0.3 W to 1.6 W (W = 2.6 f) and the cone of
// (0.3 W, 2 f, 0.3 W) widening to (W, f / 2, W) while it turns by π/20, in
// the smoke colour at 0.625 of its alpha with a clear top ring, without
// cull or depth test.
TEST_F(EffectMolotov, TheFlameConeAndRing) {
    const float f = 2.0f;
    const float w = 2.5999999f * f;
    make(0.04, 12, 6.0f, f);
    step(0.0);
    step(0.18);
    const std::vector<CEffectModel*> cones = models_of("effect09");
    ASSERT_EQ(cones.size(), 1u);
    const CEffectModel& cone = *cones[0];
    EXPECT_EQ(cone.lifetime, 0.7);
    EXPECT_FLOAT_EQ(cone.base.position[1], 2.1f);
    EXPECT_FLOAT_EQ(cone.base.scale[0], 0.3f * w);
    EXPECT_FLOAT_EQ(cone.base.scale[1], 2.0f * f);
    EXPECT_FLOAT_EQ(cone.scale_track.first[0], w);
    EXPECT_FLOAT_EQ(cone.scale_track.first[1], 0.5f * f);
    EXPECT_FLOAT_EQ(cone.angle_track.first[0], cone.base.angle + 0.157079637f);
    EXPECT_EQ(cone.base.first_colour, 0x00C85032u);
    EXPECT_EQ(cone.base.last_colour, 0x64C85032u);
    EXPECT_EQ(cone.base.uv[2], 4.0f);
    EXPECT_EQ(cone.model.segments, 24u);
    EXPECT_EQ(cone.cull, 0);
    EXPECT_EQ(cone.depth_test, 0);
    EXPECT_FLOAT_EQ(cone.alpha_track.first[0], 0.2f);
    EXPECT_FLOAT_EQ(cone.alpha_track.second[0], 0.6f);
    const std::vector<CPrimitive*> rings = primitives_of("circle_18");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_FLOAT_EQ(rings[0]->base.size[0], 1.6f * (0.3f * w));
    EXPECT_FLOAT_EQ(rings[0]->size_track.first[0], 1.6f * w);
    EXPECT_EQ(rings[0]->base.colour, 0xA0C85032u);
    EXPECT_EQ(rings[0]->depth_test, 0);
}

// A cone that cannot be built is dropped, and its step still counts.
TEST_F(EffectMolotov, ARefusedFlameConeStillCounts) {
    auto* const bomb = make(0.04, 12, 6.0f, 2.0f);
    step(0.0);
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    step(0.18);
    recorder_.ClearFailures();
    EXPECT_TRUE(alive(bomb));
    EXPECT_EQ(bomb->flamesMade, 1);
    EXPECT_EQ(flames(), 0u);
    EXPECT_EQ(keyed("circle_18").size(), 1u);
}

// The puff replayed from its draws: half size (0.4 + 0.2 u) z, rotation
// 2π u, the offset u q z along 2π w, g = -1.3 - 0.3 u and k = 5 + 3 u
// drawn after it, the track over L and L².
TEST_F(EffectMolotov, TheSmokePuffFollowsItsDraws) {
    mix_seed();
    RandomState128 replay = runtime.random;
    const double life = 0.6;
    const float z = 1.5f;
    CBillboard* const puff =
        SpawnMolotovSmokePuff(runtime, kAt, 0xA0C85032u, life, z, -0.25, 5.0f, 5);
    ASSERT_NE(puff, nullptr);
    const auto u = [&] { return RandomFloatRange({0.0f, 1.0f}, replay); };
    const float h = (0.4f + 0.200000018f * u()) * z;
    const float rotation = 6.2831855f * u();
    const float a = 6.2831855f * RandomFloatRange({0.0f, 0.99999994f}, replay);
    const float m = u() * 5.0f * z;
    const float g = -1.3f - 0.300000072f * u();
    const float k = 5.0f + 3.0f * u();
    EXPECT_EQ(runtime.random, replay);
    EXPECT_EQ(texture_key(*puff), "smoke_00");
    EXPECT_EQ(puff->category, 5);
    EXPECT_EQ(puff->lifetime, life);
    EXPECT_EQ(puff->time, -0.25);
    EXPECT_EQ(puff->depth_test, 0);
    EXPECT_FLOAT_EQ(puff->base.size[0], h);
    EXPECT_FLOAT_EQ(puff->base.rotation, rotation);
    EXPECT_EQ(puff->position_track.function, &TrackBallistic);
    const float dx = m * std::cos(a);
    EXPECT_NEAR(puff->position_track.first[0], dx / 0.6f, 1e-5f);
    EXPECT_NEAR(puff->position_track.first[1], z / 0.6f, 1e-5f);
    EXPECT_NEAR(puff->position_track.second[0], g * dx / 0.36f, 1e-4f);
    EXPECT_NEAR(puff->position_track.second[1], k * z / 0.36f, 1e-4f);
    EXPECT_FLOAT_EQ(puff->size_track.first[0], 2.4000001f * h);
}

// The large tier: two "circle_11" glows starting 0.1 and 0.18 s late and a
// "circle_04" one 0.1 s late, then four sounds, then the molotov.
TEST_F(EffectMolotov, TheLargeTierMakesItsGlowsThenItsSoundsThenTheMolotov) {
    std::vector<std::size_t> molotovs_at_sound;
    runtime.se_listener = [&](const se_start_t& start) {
        sounds.emplace_back(start.key.begin(), start.key.end());
        molotovs_at_sound.push_back(effects_of<efEffect::CMolotov>().size());
    };
    efEffect::CMolotov* const bomb = SpawnMolotovLarge(runtime, kAt, 4.0f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef063", u"ef064", u"ef704", u"ef703"}));
    EXPECT_EQ(molotovs_at_sound, (std::vector<std::size_t>{0, 0, 0, 0}));
    const std::vector<CPrimitive*> glows = primitives_of("circle_11");
    ASSERT_EQ(glows.size(), 2u);
    EXPECT_EQ(glows[0]->time, -0.1);
    EXPECT_EQ(glows[1]->time, -0.18);
    EXPECT_FLOAT_EQ(glows[0]->size_track.first[0], 16.8f);
    EXPECT_EQ(glows[0]->base.colour, 0x64C85032u);
    const std::vector<CPrimitive*> wide = primitives_of("circle_04");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0]->time, -0.1);
    EXPECT_FLOAT_EQ(wide[0]->size_track.first[0], 24.0f);
    EXPECT_EQ(bomb->sparkCount, 18);
    EXPECT_EQ(bomb->sparkPeriod, 0.03);
    EXPECT_EQ(bomb->sparkLifetime, 1.6);
    EXPECT_FLOAT_EQ(bomb->sparkSize, 0.5f);
    EXPECT_FLOAT_EQ(bomb->sparkSpeed, 12.0f);
    EXPECT_EQ(bomb->smokeColour, 0xA0C85032u);
    EXPECT_EQ(bomb->sparkColour, 0xC8F0321Fu);
}

// The tiers' table.
TEST_F(EffectMolotov, TheTiers) {
    struct row_t {
        efEffect::CMolotov* (*spawn)(runtime_t&, const float*, float);
        std::int32_t count;
        double period;
        double lifetime;
        float flame;
        std::size_t sounds;
    };
    const row_t rows[] = {{SpawnMolotovSmall, 12, 0.04, 1.2, 2.7f, 2},
                          {SpawnMolotovMedium, 15, 0.035, 1.4, 3.0f, 3},
                          {SpawnMolotovLarge, 18, 0.03, 1.6, 3.0f, 4}};
    for (const row_t& row : rows) {
        sounds.clear();
        efEffect::CMolotov* const bomb = row.spawn(runtime, kAt, 3.0f);
        EXPECT_EQ(bomb->sparkCount, row.count);
        EXPECT_EQ(bomb->sparkPeriod, row.period);
        EXPECT_EQ(bomb->sparkLifetime, row.lifetime);
        EXPECT_FLOAT_EQ(bomb->flameSize, row.flame);
        EXPECT_FLOAT_EQ(bomb->smokeSize, 3.0f);
        EXPECT_FLOAT_EQ(bomb->sparkSize, 0.45f);
        EXPECT_FLOAT_EQ(bomb->sparkSpeed, 9.0f);
        EXPECT_EQ(sounds.size(), row.sounds);
        ClearAllEffects(runtime);
    }
}
