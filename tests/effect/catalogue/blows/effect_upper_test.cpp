// The upper hits: the burst parameter of each twinkle burst, the end inside
// the burst loop, the streak phase, the twinkle bursts' explosions and
// sparks, and the larger hit's straight column.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/blows/blows_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/thunder/thunder.h"

using namespace tavrin::effect;

namespace effect_upper_test {

class EffectUpper : public blows_testing::blows_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    // The burst parameter that made twinkle `t` of a hit of size `s`
    // (b = s (0.75 - 0.4 u')).
    static float progress_of(const efEffect::CTwinkleBom& t, float s) {
        return (0.75f - t.size / s) / 0.4f;
    }
};

}  // namespace effect_upper_test

using namespace effect_upper_test;

// At a fine frame rate the bursts come at about 0.05 s apart with u' 0.1,
// 0.3, 0.5, 0.7, 0.9; the sixth (u' 1.1) is made and ends the hit at about
// 0.3 s. Each burst climbs 1.5 s √u' and leans s a 0.55 u' (with smoke).
TEST_F(EffectUpper, BurstsClimbByTheirParameterAndTheSixthEndsTheHit) {
    const float s = 4.0f;
    auto* hit = new efEffect::CUpperHitEx(runtime, kAt, 1, 1, 0.5f, s);
    const double end = run_out(hit, 0.001);
    EXPECT_NEAR(end, 0.3, 0.002);
    const std::vector<efEffect::CTwinkleBom*> bursts = effects_of<efEffect::CTwinkleBom>();
    ASSERT_EQ(bursts.size(), 6u);
    const float expected[6] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.1f};
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        const efEffect::CTwinkleBom& b = *bursts[i];
        const float u = progress_of(b, s);
        EXPECT_NEAR(u, expected[i], 0.005) << i;
        EXPECT_NEAR(b.centre[1], kAt[1] + 1.5f * s * std::sqrt(u), 1e-3) << i;
        EXPECT_NEAR(b.centre[0], kAt[0] + s * 0.5f * 0.55f * u, 1e-3) << i;
        EXPECT_FLOAT_EQ(b.spread, 1.1f * b.size) << i;
        EXPECT_EQ(b.lifetime, 0.4) << i;
        EXPECT_EQ(b.colour, 0x80C84146u) << i;
    }
}

// Frames of 0.12 s: two bursts each (u' 0, 0.1, then 0.44, 0.54); a frame
// of 0.2 s then spans four periods but the third burst in it (u' 1.08)
// ends the hit inside the loop, and the fourth is never made.
TEST_F(EffectUpper, ALongFrameEndsInsideTheBurstLoop) {
    const float s = 2.0f;
    auto* hit = new efEffect::CUpperHitEx(runtime, kAt, 0, 0, 0.0f, s);
    step(0.0);
    step(0.12);
    EXPECT_EQ(effects_of<efEffect::CTwinkleBom>().size(), 2u);
    step(0.12);
    EXPECT_EQ(effects_of<efEffect::CTwinkleBom>().size(), 4u);
    ASSERT_TRUE(alive(hit));
    step(0.2);
    EXPECT_FALSE(alive(hit));
    const std::vector<efEffect::CTwinkleBom*> bursts = effects_of<efEffect::CTwinkleBom>();
    ASSERT_EQ(bursts.size(), 7u);
    const float expected[7] = {0.0f, 0.1f, 0.44f, 0.54f, 0.88f, 0.98f, 1.08f};
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        EXPECT_NEAR(progress_of(*bursts[i], s), expected[i], 1e-4) << i;
        // Without smoke the column falls and the colour is violet.
        EXPECT_LE(bursts[i]->centre[1], kAt[1]) << i;
        EXPECT_EQ(bursts[i]->colour, 0x80964B96u) << i;
    }
}

// Streaks come every 0.01 s only while t - dt is below 0.25 s.
TEST_F(EffectUpper, StreaksStopAfterAQuarterSecond) {
    for (const std::uint8_t smoke : {std::uint8_t{0}, std::uint8_t{1}}) {
        ClearAllEffects(runtime);
        auto* hit = new efEffect::CUpperHitEx(runtime, kAt, smoke, 1, 1.0f, 3.0f);
        fresh("spark_ball");
        step(0.0);
        double t = 0.0;
        double last = -1.0;
        std::size_t total = 0;
        while (alive(hit)) {
            const double before = t;
            step(0.01);
            t += 0.01;
            const std::size_t made = fresh("spark_ball").size();
            total += made;
            if (made > 0) {
                EXPECT_LT(before, 0.25) << t;
                last = t;
            }
        }
        EXPECT_NEAR(last, 0.25, 0.011) << int(smoke);
        EXPECT_NEAR(static_cast<double>(total), 25.0, 1.0) << int(smoke);
    }
}

// A twinkle burst of lifetime 0 makes its two explosions and ends at once;
// one of 0.4 s throws its sparks, 20 at a time, from 0.24 s on and lives
// until 0.36 s.
TEST_F(EffectUpper, TwinkleBurstsExplodeThenSpark) {
    auto* quick = new efEffect::CTwinkleBom(runtime, kAt, 0xFF112233u, 1.0f, 0.0, 2.0f);
    step(0.0);
    EXPECT_FALSE(alive(quick));
    std::vector<CBillboard*> blasts = fresh("explo_00");
    ASSERT_EQ(blasts.size(), 2u);
    for (CBillboard* b : blasts) {
        EXPECT_EQ(b->depth_test, 0);
        EXPECT_FLOAT_EQ(b->base.size[0], 1.0f);
        EXPECT_EQ(b->base.colour, 0xFF112233u);
    }
    EXPECT_TRUE(fresh("ball_02").empty());

    auto* twinkle = new efEffect::CTwinkleBom(runtime, kAt, 0x80C86432u, 2.0f, 0.4, 1.0f);
    fresh("ball_02");
    step(0.0);
    EXPECT_EQ(fresh("explo_00").size(), 2u);
    double t = 0.0;
    std::size_t sparks = 0;
    while (alive(twinkle)) {
        step(0.005);
        t += 0.005;
        const std::vector<CBillboard*> made = fresh("ball_02");
        if (!made.empty()) {
            EXPECT_GE(t, 0.24 - 1e-9);
        }
        EXPECT_EQ(made.size() % 20, 0u);
        for (CBillboard* b : made) {
            EXPECT_NEAR(b->lifetime, 0.24, 1e-6);
            EXPECT_EQ(b->depth_test, 0);
            // Within the spread, half way out at the start.
            const float dx = b->base.position[0] - kAt[0];
            const float dy = b->base.position[1] - kAt[1];
            const float dz = b->base.position[2] - kAt[2];
            EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5f * 2.0f + 1e-4f);
        }
        sparks += made.size();
    }
    EXPECT_NEAR(t, 0.36, 0.006);
    EXPECT_GE(sparks, 40u);
}

// The larger hit: the column rises straight by 3 s u' with bursts of
// s (1.5 - 0.8 u'); always smoke; its streaks lean by nothing.
TEST_F(EffectUpper, TheLargerHitRisesStraight) {
    const float s = 2.0f;
    auto* hit = new efEffect::CUpperHitEx2(runtime, kAt, 1, s);
    EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 1u);
    EXPECT_EQ(effects_of<efEffect::CSmoke>()[0]->time, 0.2);
    EXPECT_EQ(sounds.size(), 6u);
    run_out(hit, 0.001);
    const std::vector<efEffect::CTwinkleBom*> bursts = effects_of<efEffect::CTwinkleBom>();
    ASSERT_EQ(bursts.size(), 6u);
    for (const efEffect::CTwinkleBom* b : bursts) {
        const float u = (1.5f - b->size / s) / 0.8f;
        EXPECT_FLOAT_EQ(b->centre[0], kAt[0]);
        EXPECT_NEAR(b->centre[1], kAt[1] + 3.0f * s * u, 1e-4);
        EXPECT_EQ(b->colour, 0x804641C8u);
    }
    for (CBillboard* streak : keyed("spark_ball")) {
        EXPECT_LE(std::fabs(streak->base.rotation), 0.6283185f);
        EXPECT_EQ(streak->base.colour & 0x00FFFFFFu, 0x004641C8u);
    }
}

// The ground ring, the smoke started 0.2 s in, 24 sparks of the variant's
// colour and five sounds; no smoke without the flag.
TEST_F(EffectUpper, TheHitOpensWithRingSmokeSparksAndSounds) {
    for (const std::uint8_t smoke : {std::uint8_t{0}, std::uint8_t{1}}) {
        ClearAllEffects(runtime);
        sounds.clear();
        fresh("ball_02");
        fresh("circle_11");
        new efEffect::CUpperHitEx(runtime, kAt, smoke, 0, 1.0f, 4.0f);
        const std::vector<CBillboard*> ring = fresh("circle_11");
        ASSERT_EQ(ring.size(), 1u);
        EXPECT_EQ(ring[0]->base.colour, 0xC8643296u);
        EXPECT_EQ(ring[0]->lifetime, 0.7);
        const std::vector<CBillboard*> sparks = fresh("ball_02");
        ASSERT_EQ(sparks.size(), 24u);
        for (CBillboard* b : sparks) {
            EXPECT_EQ(b->base.colour & 0x00FFFFFFu, 0x00643296u);
            const std::uint32_t alpha = b->base.colour >> 24;
            EXPECT_GE(alpha, 140u);
            EXPECT_LT(alpha, 255u);
            EXPECT_EQ(b->base.position[1], kAt[1]);
            // The gravity is 15 q.
            EXPECT_FLOAT_EQ(b->position_track.second[1], -15.0f);
        }
        EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), smoke != 0 ? 1u : 0u);
        EXPECT_EQ(sounds,
                  (std::vector<std::u16string>{u"ef073", u"ef060", u"ef061", u"ef064", u"ef933"}));
    }
}

// The slash bursts lean their streaks by 25 degrees times the angle (115
// for the wide form) and shorten them by 0.4 of that lean; the streaks
// start up to 0.2 s late round (1.5 a, 0.3, 0) from the position.
TEST_F(EffectUpper, SlashBurstsLeanTheirStreaksByTheAngle) {
    struct row_t {
        void (*spawn)(runtime_t&, const EffectRequest&);
        float degrees;
    };
    for (const row_t& row :
         {row_t{[](runtime_t&r, const EffectRequest&q) { (void)SpawnUpperSlashBurst(r, q); },
                25.0f},
          row_t{SpawnUpperSlashBurstWide, 115.0f}}) {
        ClearAllEffects(runtime);
        EffectRequest request;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kAt[i];
        request.rotation[0] = 0.5f;
        request.scale[0] = 2.0f;
        row.spawn(runtime, request);
        const float rho = 0.5f * (row.degrees * 0.017453292f);
        const std::vector<CBillboard*> streaks = keyed("spark_ball");
        ASSERT_EQ(streaks.size(), 12u);
        for (CBillboard* s : streaks) {
            EXPECT_FLOAT_EQ(s->base.rotation, rho);
            const float length = s->size_track.first[1];
            EXPECT_GE(length, (1.0f - 0.4f * rho) * 1.6f * 1.6f * 0.7f - 1e-4f);
            EXPECT_LE(length, (1.0f - 0.4f * rho) * 2.6f * 1.6f * 0.7f + 1e-4f);
            EXPECT_FLOAT_EQ(s->base.position[1], kAt[1] + 0.3f);
            const float dx = s->base.position[0] - (kAt[0] + 0.75f);
            const float dz = s->base.position[2] - kAt[2];
            EXPECT_LE(std::sqrt(dx * dx + dz * dz), 3.0f + 1e-4f);
            EXPECT_LE(s->time, 0.0);
            EXPECT_GE(s->time, -0.2);
        }
        EXPECT_EQ(models_of("effect06").size(), 2u);
    }
}

// A twinkle line: the smoke line, the flare, four facing rings, trunc(H /
// 3) bursts along the angle 0.04 s apart and a lightning volt H long
// starting at the request's time; H below 3 (or no number at all) makes no
// bursts.
TEST_F(EffectUpper, ATwinkleLineMakesABurstPerThreeUnits) {
    struct row_t {
        float height;
        std::size_t bursts;
    };
    const row_t rows[] = {
        {9.0f, 3}, {10.5f, 3}, {2.9f, 0}, {-6.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        EffectRequest request;
        request.number = 136;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kAt[i];
        request.rotation[0] = 0.5f;
        request.scale[0] = 2.0f;
        request.set_param1(row.height);
        request.time = -0.1;
        SpawnUpperTwinkleLine(runtime, request);
        const std::vector<efEffect::CTwinkleBom*> bursts = effects_of<efEffect::CTwinkleBom>();
        ASSERT_EQ(bursts.size(), row.bursts) << row.height;
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            const efEffect::CTwinkleBom& b = *bursts[i];
            EXPECT_NEAR(b.time, -0.04 * static_cast<double>(i), 1e-12);
            EXPECT_NEAR(
                b.centre[0],
                kAt[0] + row.height * 0.5f * static_cast<float>(i) / static_cast<float>(row.bursts),
                1e-5);
            EXPECT_LE(std::fabs(b.centre[1] - kAt[1]), 0.5f * 0.4f);
            EXPECT_FLOAT_EQ(b.size, 0.4f);
            EXPECT_EQ(b.colour, 0x80C86432u);
        }
        EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 4u) << row.height;
        EXPECT_EQ(models_of("effect06").size(), 4u) << row.height;
        const std::vector<efEffect::CLightningVolt*> volts = effects_of<efEffect::CLightningVolt>();
        ASSERT_EQ(volts.size(), 1u) << row.height;
        EXPECT_EQ(volts[0]->time, -0.1);
        if (std::isfinite(row.height) && row.height > 0.0f) {
            ASSERT_NE(volts[0]->holder, nullptr);
            EXPECT_NEAR(volts[0]->holder->lifetime, 0.02 * row.height, 1e-6);
            EXPECT_FLOAT_EQ(volts[0]->holder->base.position[2], kAt[2] - 1.0f);
        }
    }
}
