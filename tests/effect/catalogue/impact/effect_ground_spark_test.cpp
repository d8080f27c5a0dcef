// The ground spark burst: its flashes, rings, sparks flying out of the
// point with their staggered starts, the two cylinder rings and its
// sounds.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/impact/impact_fixture.h"

using namespace tavrin::effect;

namespace effect_ground_spark_test {

class EffectGroundSpark : public impact_testing::impact_test {
protected:
    // Three different coordinates, so a piece placed with two axes swapped fails the offset checks
    // below.
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
};

}  // namespace effect_ground_spark_test

using namespace effect_ground_spark_test;

TEST_F(EffectGroundSpark, FlashesRingsAndCylindersWithTheirDelays) {
    const float s = 2.0f;
    // No step runs between the spawn and the checks, so every time, size and colour read below is
    // the one the spawn set.
    SpawnGroundSparkBurst(runtime, kAt, s);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef061", u"sb006", u"sb023"}));
    const std::vector<CBillboard*> flashes = keyed("hit1");
    ASSERT_EQ(flashes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const CBillboard& f = *flashes[static_cast<std::size_t>(i)];
        EXPECT_EQ(f.lifetime, 0.2);
        // A negative time is a start delay: the first flash stands at 0 and the second at -0.05,
        // so it starts 0.05 s later.
        EXPECT_DOUBLE_EQ(f.time, -0.05 * i);
        EXPECT_EQ(f.base.colour, 0xA06464C8u);
        EXPECT_EQ(f.base.size[0], 0.0f);
        EXPECT_FLOAT_EQ(f.size_track.first[0], 4.0f);
        EXPECT_EQ(f.depth_test, 0);
    }
    const std::vector<CBillboard*> rings = keyed("circle_30");
    ASSERT_EQ(rings.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(rings[static_cast<std::size_t>(i)]->time, -0.05 * i);
        EXPECT_EQ(rings[static_cast<std::size_t>(i)]->base.colour, 0x64C86496u);
        EXPECT_FLOAT_EQ(rings[static_cast<std::size_t>(i)]->size_track.first[0], 3.0f);
    }
    const std::vector<CEffectModel*> cylinders = models_of("effect06");
    ASSERT_EQ(cylinders.size(), 2u);
    EXPECT_EQ(cylinders[0]->time, 0.0);
    EXPECT_EQ(cylinders[1]->time, -0.1);
    for (const CEffectModel* c : cylinders) {
        EXPECT_FLOAT_EQ(c->scale_track.first[0], 10.0f);
        EXPECT_EQ(c->base.first_colour, 0x32C86496u);
        EXPECT_EQ(c->face_camera, 1);
    }
    // The fountain's and the ground streaks' pieces.
    EXPECT_FALSE(keyed("ball_03").empty());
    EXPECT_EQ(keyed("hit2").size(), 16u);
}

// 32 sparks flying from half to nine tenths of their reach r = 0.8 s √u
// along a random direction, sized 0.15 .. 1.2 whatever the size, each
// starting up to 0.2 s late.
TEST_F(EffectGroundSpark, SparksFlyOutAlongTheirDirectionsWithStaggeredStarts) {
    const float s = 3.0f;
    // Comes before the spawn because the sparks' random values are already fixed when it returns.
    mix_seed();
    SpawnGroundSparkBurst(runtime, kAt, s);
    const std::vector<CBillboard*> sparks = keyed("ball_02");
    ASSERT_EQ(sparks.size(), 32u);
    // Set once a spark waits more than 0.1 s; the range check alone would also pass if all the
    // delays were tiny.
    bool late = false;
    for (const CBillboard* spark : sparks) {
        EXPECT_EQ(spark->lifetime, 0.4);
        EXPECT_EQ(spark->base.colour, 0xC8C86496u);
        EXPECT_EQ(spark->depth_test, 0);
        EXPECT_GE(spark->time, -0.2);
        EXPECT_LT(spark->time, 0.0);
        late = late || spark->time < -0.1;
        const float z = spark->size_track.first[0];
        EXPECT_GE(z, 0.15f);
        EXPECT_LE(z, 1.2f + 1e-6f);
        // A spark starts at half the size it grows to, so one that ends at 1.2 starts at 0.6.
        EXPECT_FLOAT_EQ(spark->base.size[0], z / 2.0f);
        float from[3];
        float to[3];
        for (int i = 0; i < 3; ++i) {
            from[i] = spark->base.position[i] - kAt[i];
            to[i] = spark->position_track.first[i] - kAt[i];
            // The reach r is random and unknown here, but it cancels out: from 0.5 r to 0.9 r is a
            // factor of 1.8 on each axis, whatever the direction. With r = 2 the spark goes from
            // 1.0 to 1.8 units out.
            EXPECT_NEAR(to[i], 1.8f * from[i], 1e-4f);
        }
        // With u at most 1, the end lies no further than 0.9 * 0.8 * 3 = 2.16 units from the
        // point; the small term allows for float rounding.
        EXPECT_LE(std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]),
                  0.9f * 0.8f * s + 1e-4f);
    }
    EXPECT_TRUE(late);
}
