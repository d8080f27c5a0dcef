// The cure: ball and disc modes and their rates, its layers, its end and
// its draws; the white cure and the cure rain.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/spells/spells.h"
#include "effect/catalogue/spells/spells_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace cure_test {

// Drives the cure effects through the runtime and reads back the registered billboards and
// primitives. Most tests of the plain cure construct it, take a zero step that emits nothing, then
// step 0.03 s for one period of pieces. The draw test also replays the random state by hand, while
// the white cure and the rain are checked as spawned, without a step. The tests share one runtime,
// so those that loop over cases clear it after each round to keep the counts apart.
class Cure : public spells_testing::spells_test {
protected:
    const float p_[3] = {1.0f, 2.0f, -3.0f};

    // The cure's pieces (after-image billboards) registered now.
    std::vector<CBBAfter*> pieces() const {
        std::vector<CBBAfter*> out;
        for (CBillboard* b : all_billboards()) {
            // Billboards of other kinds are passed over, so the counts cover after-image pieces
            // only.
            if (auto* a = dynamic_cast<CBBAfter*>(b))
                out.push_back(a);
        }
        return out;
    }
};

// Each emission makes two pieces, so radius 1 with 2 pieces is one emission and radius 1.5 with 6
// is three.
struct rate_case_t {
    float radius;
    std::size_t pieces;  // after one period: a cross and a mote per emission
};

}  // namespace cure_test

using namespace cure_test;

TEST_F(Cure, RadiusOneIsABallAtOneEmissionAndAboveADiscAtThree) {
    for (const rate_case_t c : {rate_case_t{1.0f, 2u}, rate_case_t{1.5f, 6u}}) {
        new efEffect::CCureBadStatus(runtime, p_, 4.0f, 0xA032C832u, c.radius);
        step(0.0);
        EXPECT_TRUE(pieces().empty());
        step(0.03);
        const std::vector<CBBAfter*> made = pieces();
        ASSERT_EQ(made.size(), c.pieces) << c.radius;
        for (CBBAfter* b : made) {
            const float* at = b->base.position;
            // Height above the emission centre, which lies 0.7 of the size above the point: 2 +
            // 0.7 × 4 = 4.8.
            const float lift = at[1] - (2.0f + 0.7f * 4.0f);
            const float dx = at[0] - 1.0f;
            const float dz = at[2] + 3.0f;
            if (c.radius > 1.0f) {
                // The disc is bounded sideways by the radius, but upwards by the size: pieces
                // start between 4.8 and 8.8. The ball below uses the size, 4, in every direction.
                EXPECT_LE(std::hypot(dx, dz), c.radius + 1e-5f);
                EXPECT_GE(lift, -1e-5f);
                EXPECT_LE(lift, 4.0f + 1e-5f);
            } else {
                EXPECT_LE(std::sqrt(dx * dx + lift * lift + dz * dz), 4.0f + 1e-4f);
            }
            EXPECT_EQ(b->category, 5);
        }
        ClearAllEffects(runtime);
    }
}

TEST_F(Cure, ColourWithoutHueGoesToLayerTwo) {
    // The alpha is 0x78 but red, green and blue are all zero; the green cure above, in contrast,
    // draws in layer 5.
    new efEffect::CCureBadStatus(runtime, p_, 4.0f, 0x78000000u, 1.0f);
    step(0.0);
    step(0.03);
    ASSERT_EQ(pieces().size(), 2u);
    for (CBBAfter* b : pieces())
        EXPECT_EQ(b->category, 2);
}

TEST_F(Cure, EndsOnceTheTimeReachesSevenSeventeenths) {
    auto* cure = new efEffect::CCureBadStatus(runtime, p_, 4.0f, 0x78FFFFFFu, 1.0f);
    EXPECT_EQ(heard(u"ef109"), 1);
    step(0.0);
    // 7 / 17 is about 0.41176, so 0.41 falls just short and the next step, to 0.4118, just passes
    // it.
    step(0.41);
    EXPECT_TRUE(alive(cure));
    step(0.0018);  // 0.4118 >= 7 / 17
    EXPECT_FALSE(alive(cure));
}

// The draws of one ball-mode emission in their order, and the values.
TEST_F(Cure, EmissionDrawsInItsListedOrder) {
    new efEffect::CCureBadStatus(runtime, p_, 4.0f, 0x78FFFFFFu, 1.0f);
    step(0.0);
    // Seeded after the zero step and copied before the emitting one, so the copy starts exactly
    // where the emission's draws do.
    mix_seed();
    RandomState128 r = runtime.random;
    const std::pair<float, float> unit{0.0f, 1.0f};
    // One lifetime for both pieces, between about 0.235 and 0.353 s. The long literals keep
    // single-precision values in double arithmetic; rounding them to 0.4 and 0.2 would break the
    // exact comparison below.
    const double L = (0.4000000059604645 + 0.20000001788139343 * RandomUnit(r)) / 1.7;
    const float q = 1.0f;
    // Also drawn once for the pair: from 0.5 to 0.7, giving the cross a side of 1 to 1.4 and the
    // mote 0.25 to 0.35.
    const float k = (0.5f + 0.19999999f * RandomFloatRange(unit, r)) * q;
    struct expected_t {
        float at[3];
        float side;
        float rise;
    } e[2];
    for (int i = 0; i < 2; ++i) {
        const float elevation = 6.2831855f * RandomFloatRange(unit, r);
        const float azimuth = 6.2831855f * RandomFloatRange(unit, r);
        float n[3];
        DirectionFromAngles(elevation, azimuth, n);
        // The root is taken in double and then narrowed. A draw of 0.25 gives a distance of 0.5 ×
        // 4 = 2.
        const float rho =
            static_cast<float>(std::sqrt(static_cast<double>(RandomFloatRange(unit, r)))) * 4.0f;
        for (int c = 0; c < 3; ++c)
            e[i].at[c] = p_[c] + rho * n[c];
        // Added after the offset, not folded into it, because the order of float additions can
        // change the last bit.
        e[i].at[1] += 0.699999988f * 4.0f;
        e[i].side = (i == 0 ? 2.0f : 0.5f) * k;
        e[i].rise = (4.0f + 2.0f * RandomFloatRange(unit, r)) * q;
    }
    step(0.03);
    // Equal states show that the emission drew exactly these numbers, no more and no fewer.
    EXPECT_EQ(runtime.random, r);
    const std::vector<CBillboard*> cross = keyed("cross_00");
    const std::vector<CBillboard*> mote = keyed("ball_03");
    ASSERT_EQ(cross.size(), 1u);
    ASSERT_EQ(mote.size(), 1u);
    const CBillboard* got[2] = {cross[0], mote[0]};
    for (int i = 0; i < 2; ++i) {
        const auto* b = dynamic_cast<const CBBAfter*>(got[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->lifetime, L);
        EXPECT_EQ(b->after_lifetime, L);
        // A tenth over 1.7, the divisor the lifetime has too.
        EXPECT_EQ(b->interval, 0.0588235302883036);
        EXPECT_EQ(b->base.position[0], e[i].at[0]);
        EXPECT_EQ(b->base.position[1], e[i].at[1]);
        EXPECT_EQ(b->base.position[2], e[i].at[2]);
        EXPECT_EQ(b->base.size[0], e[i].side);
        EXPECT_EQ(b->base.colour, 0x78FFFFFFu);
        EXPECT_EQ(b->position_track.function, &TrackLerp3);
        EXPECT_EQ(b->position_track.first[1], e[i].at[1] + e[i].rise);
        // Three full turns, 6π.
        EXPECT_EQ(b->rotation_track.first[0], 18.849556f);
        EXPECT_EQ(b->alpha_track.first[0], 0.2f);
        EXPECT_EQ(b->alpha_track.second[0], 0.7f);
        EXPECT_EQ(b->depth_test, 0);
    }
}

TEST_F(Cure, WhiteCureIsWhiteOfRadiusOne) {
    efEffect::CCureBadStatus* cure = SpawnWhiteCure(runtime, p_, 3.0f);
    // A quarter of the size: 3 / 4.
    EXPECT_EQ(cure->quarter, 0.75f);
    EXPECT_EQ(cure->colour, 0x78FFFFFFu);
    EXPECT_EQ(cure->radius, 1.0f);
    EXPECT_TRUE(cure->coloured);
}

// Scale 2 would give 0.5 and is raised to 1; scale 8 gives 2, above the minimum.
struct rain_case_t {
    float scale;
    float cureSize;
};

// The cure's size is a quarter of the scale but at least 1; its radius the
// scale; it starts 0.6 s late.
TEST_F(Cure, CureRainSizesItsCureAndStartsItLate) {
    for (const rain_case_t c : {rain_case_t{2.0f, 1.0f}, rain_case_t{8.0f, 2.0f}}) {
        efEffect::CCureBadStatus* cure = SpawnCureRain(runtime, p_, c.scale);
        EXPECT_EQ(cure->quarter * 4.0f, c.cureSize) << c.scale;
        EXPECT_EQ(cure->radius, c.scale);
        EXPECT_EQ(cure->time, -0.6);
        EXPECT_EQ(cure->colour, 0x78FFFFFFu);
        ClearAllEffects(runtime);
    }
}

TEST_F(Cure, CureRainStreaksFallOneHundredthApart) {
    SpawnCureRain(runtime, p_, 2.0f);
    // No step is taken, so the streaks still have the start times and places they were made with.
    const std::vector<CPrimitive*> streaks = primitives("ball_02");
    ASSERT_EQ(streaks.size(), 60u);
    std::vector<double> starts;
    for (CPrimitive* s : streaks) {
        starts.push_back(s->time);
        EXPECT_EQ(s->lifetime, 0.7);
        EXPECT_EQ(s->base.colour, 0x786464C8u);
        EXPECT_EQ(s->mode, 1);
        EXPECT_EQ(s->face_camera, 1);
        EXPECT_EQ(s->depth_test, 1);
        const float* g = s->position_track.first.data();
        EXPECT_EQ(g[1], 2.0f);  // onto the ground
        EXPECT_LE(std::hypot(g[0] - 1.0f, g[2] + 3.0f), 2.0f + 1e-5f);
        // At scale 2 the streaks start 2.4 to 3 above the ground, at heights 4.4 to 5.
        const float drop = s->base.position[1] - 2.0f;
        EXPECT_GE(drop, 2.4f - 1e-5f);
        EXPECT_LE(drop, 3.0f + 1e-5f);
        EXPECT_EQ(s->base.size[1], 2.0f * s->base.size[0]);
        EXPECT_EQ(s->size_track.first[1], 12.0f * s->base.size[0]);
        // The blue byte of the colour, 0xC8, as a fraction: 200 / 255.
        EXPECT_FLOAT_EQ(s->colour_track.first[2], 0.7843138f);
    }
    // Sorting makes the check independent of table order. The earliest value is -0.59, for the
    // last streak to start, and the final one is 0, for the streak that starts at once.
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_DOUBLE_EQ(starts[i], -0.01 * static_cast<double>(59 - i));
}
