// The web springing and the wind sparks: their pieces, the puff count by
// whole tenths of the duration (checked), and their numbers.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/blades/blades_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace web_test {

// Spawns the web springing and the wind sparks on the fixture's runtime, then reads the registered
// primitives back by texture key and checks their sizes, colours, times and motion. The first
// three tests call the spawners directly; the last goes through numbered requests. Counts cover
// whatever is registered at that moment, so a test that spawns repeatedly clears the runtime in
// between. Randomised values are checked either against their range or by replaying the generator
// from a copy of its state.
class effect_web : public blades_testing::blades_test {};

// A web and a ring at full size, and six webs growing from nothing 0.1 s
// apart; four sounds.
TEST_F(effect_web, SpringsAWebARingAndSixGrowingWebs) {
    const float p[3] = {1.0f, 0.0f, 2.0f};
    SpawnSpiderWeb(runtime, p, 10.0f);
    const auto webs = primitives_of("s_spiderweb");
    const auto rings = primitives_of("circle_17");
    ASSERT_EQ(webs.size(), 7u);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(webs[0]->base.size[0], 8.0f);
    EXPECT_EQ(webs[0]->lifetime, 1.2);
    EXPECT_EQ(webs[0]->base.colour, 0xC86464C8u);
    EXPECT_EQ(rings[0]->base.size[0], 12.0f);
    EXPECT_FLOAT_EQ(rings[0]->alpha_track.first[0], 0.4f);
    for (int i = 0; i < 6; ++i) {
        // Index 0 is the full-size web checked above, so growing web i sits at i + 1. This relies
        // on the list keeping spawn order.
        const CPrimitive& web = *webs[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(web.base.size[0], 0.0f) << i;
        EXPECT_EQ(web.size_track.first[0], 15.0f) << i;
        EXPECT_EQ(curve_of(web.size_track.argument).plain(), CurveRoot2) << i;
        EXPECT_EQ(web.lifetime, 0.6) << i;
        // A start time below zero is a delay: web 3 begins at -0.3.
        EXPECT_DOUBLE_EQ(web.time, -0.1 * i) << i;
        EXPECT_EQ(web.base.colour, 0x646464C8u) << i;
        EXPECT_GE(web.base.rotation, 0.0f) << i;
        EXPECT_LT(web.base.rotation, 6.2831855f) << i;
        EXPECT_EQ(web.mode, 0) << i;
        EXPECT_EQ(web.axis[1], 1.0f) << i;
    }
    // Vector equality fixes the order as well as the contents, so a further or reordered sound
    // fails.
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef107", u"ef075b", u"ef098", u"ef103"}));
}

// One puff per whole 0.1 s of the duration, 0.1 s apart; twenty sparks
// always. A duration below 0.1 s (or NaN) makes no puffs.
TEST_F(effect_web, PuffsByWholeTenthsAndTwentySparks) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    // The part beyond the last whole tenth is dropped: 0.35 holds three tenths, giving puffs at 0,
    // -0.1 and -0.2.
    const struct {
        double duration;
        std::size_t puffs;
    } cases[] = {{0.05, 0}, {0.0, 0}, {-1.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
                 {0.1, 1},  {0.35, 3}};
    for (const auto& c : cases) {
        ClearAllEffects(runtime);
        // The list is emptied too, so the comparison closing this pass sees one spawn's sound.
        sounds.clear();
        SpawnWindSparkBurst(runtime, p, 8.0f, c.duration);
        const auto puffs = primitives_of("wind_00");
        ASSERT_EQ(puffs.size(), c.puffs) << c.duration;
        for (std::size_t i = 0; i < puffs.size(); ++i) {
            EXPECT_DOUBLE_EQ(puffs[i]->time, -0.1 * static_cast<double>(i));
            EXPECT_EQ(puffs[i]->lifetime, 0.8);
        }
        const auto sparks = keyed("ball_03");
        ASSERT_EQ(sparks.size(), 20u) << c.duration;
        for (const CBillboard* spark : sparks) {
            const std::uint32_t alpha = spark->base.colour >> 24;
            EXPECT_GE(alpha, 140u);
            EXPECT_LE(alpha, 254u);
            EXPECT_EQ(spark->base.colour & 0x00FFFFFFu, 0x6464C8u);
            EXPECT_GE(spark->base.size[0], 0.1f);
            EXPECT_LT(spark->base.size[0], 0.5f);
            EXPECT_GE(spark->lifetime, 0.6);
            EXPECT_LE(spark->lifetime, 0.9);
            EXPECT_EQ(spark->position_track.function, TrackBallistic);
            EXPECT_EQ(spark->position_track.second[1], -30.0f);
            // Thrown up: at least (15 - 5) × 8 / 8 upward.
            EXPECT_GE(spark->position_track.first[1], 10.0f);
        }
        // The sound plays once whatever the puff count, even with none.
        EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef600"}));
    }
}

// A spark's draws: its size, its alpha from one raw step, its lifetime,
// its direction, then m, v and the rise.
TEST_F(effect_web, SparkFollowsItsDraws) {
    mix_seed();
    // Copied before the spawn, which advances runtime.random; a later copy would start past the
    // first spark's draws.
    RandomState128 replay = runtime.random;
    const float p[3] = {1.0f, 2.0f, 3.0f};
    // Duration 0 makes no puffs, leaving the sparks alone to check.
    SpawnWindSparkBurst(runtime, p, 8.0f, 0.0);
    const auto sparks = keyed("ball_03");
    ASSERT_EQ(sparks.size(), 20u);
    // Captures the replay by reference, so calls advance it and the statements below must stay in
    // draw order.
    const auto u = [&] { return RandomFloatRange({0.0f, 1.0f}, replay); };
    const float k = 0.1f + 0.4f * u();
    // The remainder is 0 to 114, hence alpha 140 to 254.
    const std::uint32_t alpha = 140u + XorShift128Next(replay) % 115u;
    const double lifetime = 0.6 + 0.3 * RandomUnit(replay);
    const float elevation = u() * 6.2831855f;
    const float azimuth = u() * 6.2831855f;
    float dir[3];
    DirectionFromAngles(elevation, azimuth, dir);
    const float m = 5.0f - 4.0f * u();
    // At size 8 the factor 8 / 8 is 1, so v runs from 1 to 2 and the rise from 15 to 30.
    const float v = (1.0f + u()) * 8.0f / 8.0f;
    const float up = (15.0f + 15.0f * u()) * 8.0f / 8.0f;
    const CBillboard& first = *sparks[0];
    // The comparisons are exact, so the replay must keep the spawner's precision and order of
    // operations.
    EXPECT_EQ(first.base.size[0], k);
    EXPECT_EQ(first.base.colour, (alpha << 24) | 0x6464C8u);
    EXPECT_EQ(first.lifetime, lifetime);
    EXPECT_EQ(first.position_track.first[0], m * dir[0] * v);
    // The sideways parts are multiplied by v, while the upward part takes the rise instead.
    EXPECT_EQ(first.position_track.first[1], up + m * dir[1]);
    EXPECT_EQ(first.position_track.first[2], m * dir[2] * v);
    EXPECT_EQ(first.base.position[1], 2.0f);
}

TEST_F(effect_web, NumbersAreWired) {
    spawn(request_of(279, 2.0f));
    EXPECT_EQ(primitives_of("s_spiderweb").size(), 7u);
    ClearAllEffects(runtime);
    EffectRequest sparks = request_of(280, 2.0f);
    // Param1 is the duration: 0.25 s holds two whole tenths.
    sparks.set_param1(0.25f);
    spawn(sparks);
    EXPECT_EQ(primitives_of("wind_00").size(), 2u);
    EXPECT_EQ(keyed("ball_03").size(), 20u);
    ClearAllEffects(runtime);
    // An infinite duration counts as no puffs rather than an unbounded number.
    sparks.set_param1(std::numeric_limits<float>::infinity());
    spawn(sparks);
    EXPECT_EQ(primitives_of("wind_00").size(), 0u);
}

}  // namespace web_test
