// The spark, ring and puff spawners.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace spawn_sparks_test {

// Calls the spark, ring, puff, ball and streak spawners on the fixture's runtime and checks what
// they leave there: texture, category, colour, size and tracks. Where a value is random, a test
// may copy runtime.random before the call and replay the draws on the copy in the helper's order,
// then compare the values and the final state, so the copy has to come first. Other tests check
// bounds over many spawns or compare with tables of fixed colours. The loops over ring tables
// clear the runtime before each row, since their counts take in everything still registered.
class SpawnSparks : public spawn_testing::spawn_test {};

}  // namespace spawn_sparks_test

using namespace spawn_sparks_test;

// Life 1, scale 1 from the origin: y(1) = 1 + (7.5 + 4.5 u) / 2, between
// 4.75 and 7; horizontally h (1 + g / 2) with g between -1.6 and -1.3,
// 0.2 to 0.35 of the launch distance speed × scale.
TEST_F(SpawnSparks, ASparkRisesAndTurnsBackWithinItsBounds) {
    // The draws are not replayed here. The random state moves on from spark to spark, so 200 of
    // them sample the range of each bound.
    for (int i = 0; i < 200; ++i) {
        CBillboard* b = SpawnBallSpark(runtime, 0xFF6464C8u, 0x32000000u, 5, 1.0, kOrigin, 1.0f);
        ASSERT_NE(b, nullptr);
        float end[3];
        // At the end of life 1 the position is base + first + second / 2, the first vector acting
        // as velocity and the second as acceleration. With u = 0 the height is 0 + 1 + 7.5 / 2 =
        // 4.75.
        EvaluateTrack(end, b->base.position, 1.0, b->position_track, 1.0);
        EXPECT_GE(end[1], 4.75f - 1e-5f);
        EXPECT_LE(end[1], 7.0f + 1e-5f);
        const float launch = std::hypot(b->position_track.first[0], b->position_track.first[2]);
        // The speed's draw may come out near zero, and a ratio over so short a launch would be
        // mostly rounding error, so such a spark skips the ratio.
        if (launch > 1e-3f) {
            const float ratio = std::hypot(end[0], end[2]) / launch;
            EXPECT_GE(ratio, 0.2f - 1e-5f);
            EXPECT_LE(ratio, 0.35f + 1e-5f);
        }
        // The speed is at most 5, here times scale 1 and over life 1.
        EXPECT_LE(launch, 5.0f);
        EXPECT_EQ(b->position_track.first[1], 1.0f);
    }
}

// The draws in their order, and the tracks of one spark.
TEST_F(SpawnSparks, BallSparkDrawsInItsListedOrder) {
    mix_seed();
    // A copy taken just before the helper runs, so both start from the same state. The lines below
    // must keep the helper's order, because each draw depends on how many came before it.
    RandomState128 r = runtime.random;
    const std::pair<float, float> unit{0.0f, 1.0f};
    // The last factor is the scale of 2, so the size lies between 1.6 and 2.0.
    const float s = (0.8f + 0.2f * RandomFloatRange(unit, r)) * 2.0f;
    const float rotation = 6.2831855f * RandomFloatRange(unit, r);
    const float theta = 6.2831855f * RandomFloatRange(g_randomUnitFloatRange, r);
    const float speed = 5.0f * RandomFloatRange(unit, r);
    // 0.30000007f is what 1.6f - 1.3f gives in float. A plain 0.3f could differ in the last bit
    // and fail the exact comparisons below.
    const float g = -1.3f - 0.30000007f * RandomFloatRange(unit, r);
    const float rise = (7.5f + 4.5f * RandomFloatRange(unit, r)) * 2.0f;
    const float position[3] = {1.0f, 0.0f, -1.0f};
    CBillboard* b = SpawnBallSpark(runtime, 0xFF102030u, 0x80FF0000u, 2, 0.5, position, 2.0f);
    ASSERT_NE(b, nullptr);
    // Equal states show that the helper made these six draws and no others.
    EXPECT_EQ(runtime.random, r);
    const float hx = speed * std::cos(theta) * 2.0f;
    EXPECT_EQ(texture_key(*b), "ball_02");
    EXPECT_EQ(b->category, 2);
    EXPECT_EQ(b->base.size[0], s);
    EXPECT_EQ(b->base.rotation, rotation);
    // Velocities are per second, so the distance is divided by the life of 0.5, which is the
    // factor 2.
    EXPECT_EQ(b->position_track.first[0], hx * 2.0f);
    // A rise of 1 times scale 2 over life 0.5 gives 4.
    EXPECT_EQ(b->position_track.first[1], 4.0f);
    // An acceleration is divided by the life squared, 0.25, hence the factor 4 here and on the
    // height.
    EXPECT_EQ(b->position_track.second[0], g * hx * 4.0f);
    EXPECT_EQ(b->position_track.second[1], rise * 4.0f);
    EXPECT_FLOAT_EQ(b->size_track.first[0], 1.6f * s);
    EXPECT_EQ(b->colour_track.function, &TrackLerpColor);
    // The track holds red first and alpha last, each over 255: 0x80FF0000 gives red 255 / 255 = 1
    // and alpha 128 / 255.
    EXPECT_FLOAT_EQ(b->colour_track.first[0], 1.0f);
    EXPECT_FLOAT_EQ(b->colour_track.first[3], 128.0f / 255.0f);
    EXPECT_EQ(b->alpha_track.first[0], 0.2f);
    EXPECT_EQ(b->alpha_track.second[0], 0.6f);
    EXPECT_EQ(b->depth_test, 1);
    // A refused spark takes only its size and rotation draws.
    const RandomState128 before = runtime.random;
    // The category of -1 is what gets this spark refused.
    EXPECT_EQ(SpawnBallSpark(runtime, 0, 0, -1, 1.0, position, 1.0f), nullptr);
    EXPECT_EQ(runtime.random, advanced(before, 2));
}

// Radius 2: ten points, two sparks at each, 0.6 above the centre and 2
// from its vertical axis; the first of each pair in category 2.
TEST_F(SpawnSparks, SparkleRingPutsTwentySparksOnItsCircle) {
    const float centre[3] = {1.0f, 0.5f, -2.0f};
    CBillboard* last = SpawnSparkleRing(runtime, centre, 2.0f, 1.0f);
    const std::vector<CBillboard*> inner = billboards(2);
    const std::vector<CBillboard*> outer = billboards(5);
    ASSERT_EQ(inner.size(), 10u);
    ASSERT_EQ(outer.size(), 10u);
    // The outer spark of a pair is made after the inner one, so the returned pointer is the last
    // of category 5.
    EXPECT_EQ(last, outer.back());
    for (std::size_t i = 0; i < 10; ++i) {
        for (const CBillboard* b : {inner[i], outer[i]}) {
            EXPECT_FLOAT_EQ(b->base.position[1], 1.1f);
            // Subtracting the centre (x 1, z -2) leaves the offset in the ground plane, whose
            // length is the radius.
            EXPECT_NEAR(std::hypot(b->base.position[0] - 1.0f, b->base.position[2] + 2.0f), 2.0f,
                        1e-5);
            EXPECT_EQ(b->lifetime, 1.0);
        }
        // Both sparks of a pair share one point, so the same index in the two lists must give the
        // same x.
        EXPECT_EQ(inner[i]->base.position[0], outer[i]->base.position[0]);
        EXPECT_EQ(inner[i]->base.colour, 0x646464C8u);
        EXPECT_EQ(outer[i]->base.colour, 0x1E6464C8u);
    }
}

// The fixed rings: colour, category and height of each.
TEST_F(SpawnSparks, FixedRingsTakeTheirColoursAndHeights) {
    const struct {
        CBillboard* (*spawn)(runtime_t&, const float*, float, float);
        std::uint32_t colour;
        std::int32_t category;
        // Height above the centre, which equals the absolute height because the rings stand at the
        // origin.
        float height;
        // Billboards at each of the ten points over all categories. Where it is 2, the partner
        // lies outside the row's category and only the total below counts it.
        std::size_t per_point;
    } rows[] = {
        {SpawnSparkleRingOrange, 0x3CC85032u, 5, 0.0f, 1},
        {SpawnSparkleRingBlue, 0x506464C8u, 5, 0.0f, 1},
        {SpawnSparkleRingDeepBlue, 0x643232C8u, 2, 0.6f, 2},
        {SpawnBallSparkRing, 0x643232C8u, 2, 0.6f, 2},
    };
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        ASSERT_NE(row.spawn(runtime, kOrigin, 1.0f, 1.0f), nullptr);
        const std::vector<CBillboard*> sparks = billboards(row.category);
        ASSERT_EQ(sparks.size(), 10u);
        EXPECT_EQ(all_billboards().size(), 10u * row.per_point);
        for (const CBillboard* b : sparks) {
            EXPECT_EQ(b->base.colour, row.colour);
            EXPECT_FLOAT_EQ(b->base.position[1], row.height);
        }
    }
}

// Types 2 and 7 share a colour; 12 is black in category 2; every other
// type white at alpha 0x32 in category 5. Element 4 goes to category 2;
// elements outside 0..6 make nothing and draw nothing.
TEST_F(SpawnSparks, TypedAndElementRingsByTheirTables) {
    const struct {
        std::int32_t type;
        std::uint32_t colour;
        std::int32_t category;
    } types[] = {
        {1, 0x3CC85032u, 5}, {2, 0x503232C8u, 5},  {7, 0x503232C8u, 5},  {3, 0x3232C832u, 5},
        {4, 0x32969632u, 5}, {5, 0x46643296u, 5},  {6, 0x3CC86432u, 5},  {12, 0x3C000000u, 2},
        {8, 0x32FFFFFFu, 5}, {9, 0x32FFFFFFu, 5},  {10, 0x32FFFFFFu, 5}, {11, 0x32FFFFFFu, 5},
        {0, 0x32FFFFFFu, 5}, {13, 0x32FFFFFFu, 5}, {-5, 0x32FFFFFFu, 5},
    };
    // Types 0, 13 and -5 lie outside the listed 1 to 12 and still make a ring, unlike an element
    // out of range.
    for (const auto& row : types) {
        ClearAllEffects(runtime);
        ASSERT_NE(SpawnTypedSparkleRing(runtime, kOrigin, row.type, 1.0f, 1.0f), nullptr);
        const std::vector<CBillboard*> sparks = billboards(row.category);
        ASSERT_EQ(sparks.size(), 10u) << row.type;
        EXPECT_EQ(sparks[0]->base.colour, row.colour) << row.type;
    }
    const std::uint32_t elements[7] = {0xB43232C8u, 0x64C86432u, 0x78643296u, 0x6432C832u,
                                       0x64000000u, 0x64969632u, 0x78C85032u};
    for (std::int32_t e = 0; e < 7; ++e) {
        ClearAllEffects(runtime);
        ASSERT_NE(SpawnElementSparkleRing(runtime, kOrigin, e, 1.0f, 1.0f), nullptr);
        // Looking the sparks up by category checks the category too: a ring placed elsewhere would
        // give a count of zero here.
        const std::vector<CBillboard*> sparks = billboards(e == 4 ? 2 : 5);
        ASSERT_EQ(sparks.size(), 10u) << e;
        EXPECT_EQ(sparks[0]->base.colour, elements[e]);
    }
    // The last element's ring is still registered, so without this the emptiness check below would
    // fail.
    ClearAllEffects(runtime);
    const RandomState128 before = runtime.random;
    EXPECT_EQ(SpawnElementSparkleRing(runtime, kOrigin, 7, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(SpawnElementSparkleRing(runtime, kOrigin, -1, 1.0f, 1.0f), nullptr);
    EXPECT_TRUE(all_billboards().empty());
    EXPECT_EQ(runtime.random, before);
}

// 0.5 to 1.0 radians per second, either way, the sign from one raw step
// after the speed's draw.
TEST_F(SpawnSparks, AWindPuffSpinsEitherWayAtHalfToOneRadianPerSecond) {
    int positive = 0;
    int negative = 0;
    for (int i = 0; i < 100; ++i) {
        // The state is copied anew for each puff, as the previous one has moved it on.
        RandomState128 r = runtime.random;
        const std::pair<float, float> unit{0.0f, 1.0f};
        const float rotation = 6.2831855f * RandomFloatRange(unit, r);
        const float speed = 0.5f + 0.5f * RandomFloatRange(unit, r);
        // The sign comes from the low bit of the raw word: 1 turns positive, 0 negative.
        const float sign = (XorShift128Next(r) & 1u) != 0 ? 1.0f : -1.0f;
        CPrimitive* p = SpawnWindPuff(runtime, kOrigin, 0xFFFFFFFFu, 1.0, 1.0f, 2.0f, 5);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(runtime.random, r);
        EXPECT_EQ(p->base.rotation, rotation);
        const float rate = p->rotation_track.first[0];
        EXPECT_EQ(rate, speed * sign);
        EXPECT_GE(std::fabs(rate), 0.5f);
        EXPECT_LE(std::fabs(rate), 1.0f);
        (rate > 0.0f ? positive : negative) += 1;
        EXPECT_EQ(p->rotation_track.function, &TrackRateScalar);
        EXPECT_EQ(p->mode, 1);
        EXPECT_EQ(p->face_camera, 0);
        EXPECT_EQ(p->depth_test, 1);
        EXPECT_EQ(texture_key(*p), "wind_00");
    }
    // An even bit gives about 50 of each in 100 puffs. A floor of 20 leaves ample room for chance
    // yet fails if the sign sticks to one side.
    EXPECT_GT(positive, 20);
    EXPECT_GT(negative, 20);
}

// The flickering ball: alpha from 0 to the colour's, at each update 0 or
// the progress's share of it by one raw step (a quarter: 0x30 of 0xC0);
// the cross streak: after-images every 0.1 s living the lifetime, its alpha
// pulsing five times.
TEST_F(SpawnSparks, FlickerBallAndCrossStreakTravelToTheirEnds) {
    const float end[3] = {4.0f, 0.0f, 0.0f};
    CBillboard* ball = SpawnFlickerBall(runtime, kOrigin, end, 0xC0FF8000u, 1.0, 0.5f);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(texture_key(*ball), "ball_02");
    // The ball starts with the alpha byte cleared and the colour kept, and the alpha track carries
    // the 0xC0 it rises to.
    EXPECT_EQ(ball->base.colour, 0x00FF8000u);
    EXPECT_EQ(ball->category, 5);
    EXPECT_EQ(ball->depth_test, 1);
    EXPECT_FLOAT_EQ(ball->alpha_track.first[0], 192.0f / 255.0f);
    for (int i = 0; i < 8; ++i) {
        RandomState128 r = runtime.random;
        // Predicted on a copy before the update: a set low bit hides the ball for that update.
        const bool off = (XorShift128Next(r) & 1u) != 0;
        at(*ball, 0.25);
        EXPECT_EQ(runtime.random, r);
        EXPECT_EQ(ball->current.colour >> 24, off ? 0u : 0x30u);
        EXPECT_FLOAT_EQ(ball->current.position[0], 2.0f);  // 4 × √0.25
    }

    CBBAfter* cross = SpawnCrossStreak(runtime, kOrigin, end, 0xFF40C0FFu, 0.6, 0.5f);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(texture_key(*cross), "cross_00");
    // The float 0.1f widened to double, so comparing with the double 0.1 would fail.
    EXPECT_EQ(cross->interval, 0.10000000149011612);
    EXPECT_EQ(cross->after_lifetime, 0.6);
    EXPECT_EQ(cross->depth_test, 0);
    // curve_name has no name for this curve, so the two alphas sampled below identify it by its
    // values.
    EXPECT_EQ(curve_name(curve_of(cross->alpha_track.argument)), std::string("unknown"));
    // t = 0.05: sin(1.5707964) = 1, the full alpha; t = 0.1: sin(π) of the
    // float π, zero to a byte.
    at(*cross, 0.05 * 0.6);
    EXPECT_EQ(cross->current.colour >> 24, 0xFFu);
    at(*cross, 0.1 * 0.6);
    EXPECT_EQ(cross->current.colour >> 24, 0u);
}

// The curve is |sin(10π t)|, zero at every multiple of 0.1 with a peak of 1 halfway between. At t
// = 0.15 the bare sine is -1, so that row needs the absolute value; 0.025 checks the slope, about
// 0.707.
TEST(CurveAbsSin1800, FivePulsesOverALife) {
    const struct {
        double t;
        float value;
    } rows[] = {
        {0.0, 0.0f},
        {0.05, 1.0f},
        {0.15, 1.0f},
        {0.95, 1.0f},
        {0.025, static_cast<float>(std::sin(0.025 * 31.415927886962891))},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(CurveAbsSin1800(row.t), row.value, 1e-6) << row.t;
    EXPECT_LT(CurveAbsSin1800(0.1), 1e-6f);
    // The float 10π is about 1.35e-6 too large. That whole error shows at t = 1 and only a tenth
    // of it at 0.1, hence the wider bound here.
    EXPECT_LT(CurveAbsSin1800(1.0), 1e-5f);
    EXPECT_GE(CurveAbsSin1800(0.42), 0.0f);
}

// The aliases reach their helpers with the same arguments.
TEST_F(SpawnSparks, AliasesMakeWhatTheirHelpersMake) {
    // Each alias gets a category of its own (2, 4, 6, 7), so its billboards can be counted and
    // found without clearing in between.
    EXPECT_TRUE(SpawnSmokeTriple(runtime, kOrigin, 0xFFFFFFFFu, 1.0f, nullptr, 0.0, 1.0));
    EXPECT_EQ(billboards(2).size(), 3u);
    EXPECT_TRUE(SpawnWindOrbit(runtime, 1.0f, 0.0f, 4, 1.0, kOrigin, 0xFFFFFFFFu, 1.0f, 2.0f));
    EXPECT_EQ(billboards(4).size(), 1u);
    EXPECT_NE(SpawnWindWhorl(runtime, kOrigin, 1.0f, 2.0f, 0xFFFFFFFFu, 6, 1.0), nullptr);
    EXPECT_EQ(texture_key(*billboards(6).at(0)), "wind_03");
    EXPECT_TRUE(SpawnGroundRing(runtime, kOrigin, 1.0, 1.0f, 2.0f, 0xFFFFFFFFu, 7, 1));
    EXPECT_EQ(texture_key(*billboards(7).at(0)), "circle_18");
}
