// The ring columns: ten flat turning rings up a column of height 9, the
// sparks rising around it with their draws in order, the burst, the
// single-spark column 234, the cluster of six columns and their sounds, and
// size 0.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/rising/ring_column.h"
#include "effect/catalogue/rising/rising_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace ring_column_test {

class RingColumn : public rising_testing::rising_test {
protected:
    std::vector<CPrimitive*> rings() const {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : billboards(5)) {
            if (auto* p = dynamic_cast<CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }
    std::vector<CBillboard*> sparks() const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : billboards(5)) {
            if (dynamic_cast<CPrimitive*>(b) == nullptr)
                out.push_back(b);
        }
        return out;
    }
};

// Ring i: flat at height i / 10 × H, turned by 0.06 i and turning by 0.4,
// starting 0.06 i s late.
TEST_F(RingColumn, TenFlatRingsUpTheColumnEachTurning) {
    const float p[3] = {1.0f, 2.0f, -3.0f};
    SpawnRingColumn(runtime, p, u"circle_04", 1.5f, 9.0f);
    const std::vector<CPrimitive*> made = rings();
    ASSERT_EQ(made.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        CPrimitive& ring = *made[static_cast<std::size_t>(i)];
        EXPECT_EQ(ring.category, 5);
        EXPECT_EQ(ring.lifetime, 1.4);
        EXPECT_EQ(ring.base.position[0], 1.0f);
        EXPECT_NEAR(ring.base.position[1], 2.0f + 0.9f * static_cast<float>(i), 1e-5) << i;
        EXPECT_EQ(ring.base.position[2], -3.0f);
        EXPECT_EQ(ring.base.size[0], 1.5f);
        EXPECT_EQ(ring.base.size[1], 1.5f);
        EXPECT_EQ(ring.base.colour, 0x502828C8u);
        EXPECT_EQ(ring.base.rotation, static_cast<float>(0.06 * i));
        EXPECT_EQ(ring.rotation_track.function, TrackLerpScalar);
        EXPECT_NEAR(ring.rotation_track.first[0] - ring.base.rotation, 0.4f, 1e-6);
        EXPECT_EQ(ring.alpha_track.first[0], 0.1f);
        EXPECT_EQ(ring.alpha_track.second[0], 0.7f);
        EXPECT_DOUBLE_EQ(ring.time, -0.06 * i);
        EXPECT_EQ(ring.depth_test, 1);
        EXPECT_EQ(ring.mode, 0);
        EXPECT_EQ(ring.axis[1], 1.0f);
        EXPECT_EQ(ring.face_camera, 0);
        EXPECT_EQ(texture_key(ring), "circle_04");
    }
    at(*made[3], 0.7);
    EXPECT_NEAR(made[3]->current.rotation, 0.18f + 0.2f, 1e-6);
}

// One spark, its draws replayed: U for the life, u for the angle, u for
// the spread factor, u for the root, then (once registered) u for the rise.
TEST_F(RingColumn, ASparkDrawsInOrderAndRisesFromAFifthOfTheHeight) {
    mix_seed();
    RandomState128 replay = runtime.random;
    const float p[3] = {0.5f, 1.0f, 2.0f};
    SpawnColumnSpark(runtime, p, 2.0f, 9.0f, 0.25f, 0.15);
    const double life = 0.8 + 0.4 * RandomUnit(replay);
    const auto u = [&replay] { return RandomFloatRange(std::pair{0.0f, 1.0f}, replay); };
    const float b = u() * 6.2831855f;
    const float k = 1.0f + 0.200000048f * u();
    const float d = std::sqrt(u()) * k * 2.0f;
    const float rise = (0.8f + 0.8f * u()) * 9.0f;
    EXPECT_EQ(runtime.random, replay);

    const std::vector<CBillboard*> made = sparks();
    ASSERT_EQ(made.size(), 1u);
    const CBillboard& spark = *made[0];
    EXPECT_EQ(spark.lifetime, life);
    EXPECT_NEAR(spark.base.position[0], 0.5f + d * std::cos(b), 1e-6);
    EXPECT_NEAR(spark.base.position[1], 1.0f + 1.8f, 1e-6);
    EXPECT_NEAR(spark.base.position[2], 2.0f + d * std::sin(b), 1e-6);
    EXPECT_EQ(spark.base.size[0], 0.0f);
    EXPECT_EQ(spark.base.colour, 0x646464C8u);
    EXPECT_EQ(texture_key(spark), "ball_02");
    EXPECT_EQ(spark.size_track.function, TrackLerp2);
    EXPECT_EQ(spark.size_track.first[0], 0.25f);
    EXPECT_EQ(spark.size_track.first[1], 1.0f);
    EXPECT_EQ(spark.position_track.function, TrackLerp3);
    EXPECT_NEAR(spark.position_track.first[1], 1.0f + 1.8f + rise, 1e-5);
    EXPECT_EQ(spark.position_track.first[0], spark.base.position[0]);
    EXPECT_EQ(spark.alpha_track.first[0], 0.1f);
    EXPECT_EQ(spark.alpha_track.second[0], 0.8f);
    EXPECT_EQ(spark.depth_test, 1);
    EXPECT_EQ(spark.time, -0.15);
}

// Sparks start 1.8 up and rise a further 7.2 to 14.4, within 1.2 times the
// radius of the axis.
TEST_F(RingColumn, SparksRiseBetweenPointEightAndOnePointSixHeights) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 200; ++i)
        SpawnColumnSpark(runtime, p, 1.0f, 9.0f, 0.2f, 0.0);
    for (const CBillboard* spark : sparks()) {
        EXPECT_NEAR(spark->base.position[1], 1.8f, 1e-6);
        const float rise = spark->position_track.first[1] - spark->base.position[1];
        EXPECT_GE(rise, 7.2f - 1e-5f);
        EXPECT_LT(rise, 14.4f + 1e-5f);
        EXPECT_LE(std::hypot(spark->base.position[0], spark->base.position[2]), 1.2f + 1e-5f);
        EXPECT_GE(spark->lifetime, 0.8);
        EXPECT_LT(spark->lifetime, 1.2);
    }
}

// The column numbers: rings, sparks two (one for 234, three for the
// cluster) every 0.05 s for ten steps, and their sounds.
TEST_F(RingColumn, TheNumbersMakeTheirColumnsSparksAndSounds) {
    struct row_t {
        std::int32_t number;
        std::size_t s_rings;
        std::size_t centre_rings;
        std::size_t per_step;
        std::vector<std::u16string> sounds;
    };
    const std::vector<std::u16string> burst = {u"ef805", u"ef071", u"ef108"};
    const std::vector<std::u16string> cluster = {u"ef805", u"ef071", u"ef108", u"ef107"};
    const row_t rows[] = {
        {234, 10, 0, 1, burst},    {235, 10, 0, 2, burst},    {247, 10, 0, 2, burst},
        {262, 10, 0, 2, burst},    {236, 50, 10, 3, cluster}, {263, 50, 10, 3, cluster},
        {377, 50, 10, 3, cluster},
    };
    for (const row_t& row : rows) {
        sounds.clear();
        spawn(request_of(row.number, 2.0f));
        EXPECT_EQ(keyed("s_ring0").size(), row.s_rings) << row.number;
        EXPECT_EQ(keyed("circle_04").size(), row.centre_rings) << row.number;
        const std::vector<CBillboard*> made = sparks();
        ASSERT_EQ(made.size(), 10 * row.per_step) << row.number;
        for (std::size_t n = 0; n < made.size(); ++n) {
            EXPECT_DOUBLE_EQ(made[n]->time, -0.05 * static_cast<double>(n / row.per_step))
                << row.number << " spark " << n;
            EXPECT_EQ(made[n]->size_track.first[0], 2.0f / 6.0f);
        }
        EXPECT_EQ(sounds, row.sounds) << row.number;
        ClearAllEffects(runtime);
    }
}

// The cluster: five small columns 0.6 S around, the j-th at angle 2π j / 5
// from +z toward +x, and a full-size "circle_04" column in the middle.
TEST_F(RingColumn, TheClusterSurroundsItsCentreColumn) {
    spawn(request_of(236, 2.0f, 1.0f, 0.0f, -1.0f));
    const std::vector<CBillboard*> small = keyed("s_ring0");
    ASSERT_EQ(small.size(), 50u);
    for (int j = 0; j < 5; ++j) {
        const CBillboard& first = *small[static_cast<std::size_t>(10 * j)];
        const double b = 2.0 * 3.14159265358979 * j / 5.0;
        EXPECT_NEAR(first.base.position[0], 1.0 + 1.2 * std::sin(b), 1e-5) << j;
        EXPECT_NEAR(first.base.position[2], -1.0 + 1.2 * std::cos(b), 1e-5) << j;
        EXPECT_EQ(first.base.size[0], 0.8f);
        EXPECT_NEAR(small[static_cast<std::size_t>(10 * j + 9)]->base.position[1], 8.1f, 1e-5);
    }
    const std::vector<CBillboard*> centre = keyed("circle_04");
    ASSERT_EQ(centre.size(), 10u);
    EXPECT_EQ(centre[0]->base.position[0], 1.0f);
    EXPECT_EQ(centre[0]->base.size[0], 2.0f);
}

// Size 0: every ring and spark is made and registered at size 0, and the
// sounds play.
TEST_F(RingColumn, SizeZeroStillMakesEverythingAndPlaysTheSounds) {
    spawn(request_of(235, 0.0f));
    ASSERT_EQ(rings().size(), 10u);
    ASSERT_EQ(sparks().size(), 20u);
    for (const CBillboard* b : billboards(5)) {
        EXPECT_EQ(b->base.size[0], 0.0f);
        EXPECT_EQ(b->base.position[0], 0.0f);
        EXPECT_EQ(b->base.position[2], 0.0f);
    }
    EXPECT_EQ(sparks()[0]->size_track.first[1], 0.0f);
    EXPECT_EQ(sounds.size(), 3u);
}

}  // namespace ring_column_test
