// The maple and sparkle effects: the maple hit with its leaves, the vortex
// of leaves round a fire vortex, and the white sparkle ring.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/tracks.h"

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/volley/volley_fixture.h"

namespace effect_maple_test {

using tavrin::effect::CBillboard;

// Spawns the maple effects and the sparkle ring directly with a known point, then again by request
// number to check which size, radius or position the number passes on. Nearly everything is read
// at spawn time without a step; the vortex leaves alone are also evaluated near their end, to see
// where their path leads.
class EffectMaple : public volley_testing::volley_test {
protected:
    std::vector<CBillboard*> sparks() const {
        std::vector<CBillboard*> out;
        for (CBillboard* b : billboards(5)) {
            // The colour separates the ring's sparks from anything else that billboards(5)
            // returns.
            if (b->base.colour == 0x500000FFu)
                out.push_back(b);
        }
        return out;
    }
};

using tavrin::effect::CPrimitive;
using tavrin::effect::efEffect::CSakura;

TEST_F(EffectMaple, TheMapleHitFlaresRingsAndDropsItsLeaves) {
    const float P[3] = {1.0f, 2.0f, 3.0f};
    tavrin::effect::SpawnMapleHit(runtime, P, 2.0f);
    const auto leaves = effects_of<CSakura>();
    ASSERT_EQ(leaves.size(), 4u);
    for (CSakura* leaf : leaves) {
        // The leaf size is 0.08 times the hit's size, 0.16 here. Number 592 below shows the same
        // factor: 0.4 is 0.08 x 5.
        EXPECT_FLOAT_EQ(leaf->petal_size, 0.08f * 2.0f);
        EXPECT_DOUBLE_EQ(leaf->time, 0.0);
        EXPECT_EQ(leaf->texture, u"maple");
    }
    // The impact ring at half of 0xF0C85032's alpha, of 2.8 x 0.7 size.
    const auto rings = keyed("circle_30");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->base.colour, 0x78C85032u);
    // The hit's size 2 makes the ring 0.7 x 2 = 1.4, and it grows to 2.8 times that, 3.92.
    EXPECT_FLOAT_EQ(rings[0]->size_track.first[0], 2.8f * (0.7f * 2.0f));
    // The flare's twelve sparks.
    EXPECT_EQ(keyed("hit2").size(), 12u);
}

TEST_F(EffectMaple, NumberFiveNinetyTwoIsTheMapleHitOfFiveWithItsSound) {
    // The scale of 9 must have no effect: the leaves come out at 0.4, the value for size 5.
    spawn(request_of(592, 9.0f));
    const auto leaves = effects_of<CSakura>();
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_FLOAT_EQ(leaves[0]->petal_size, 0.4f);
    EXPECT_EQ(heard(u"sb023"), 1);
}

TEST_F(EffectMaple, VortexLeavesStartFiveMillisecondsApartAlternateAndEndAboveThePoint) {
    const float P[3] = {1.0f, 2.0f, 3.0f};
    tavrin::effect::SpawnMapleVortex(runtime, P);
    std::vector<CPrimitive*> leaves;
    for (CBillboard* b : billboards(3)) {
        // The fire vortex spawned along with the leaves may add billboards of its own to this
        // list, so the cast keeps only the CPrimitive ones.
        if (auto* p = dynamic_cast<CPrimitive*>(b))
            leaves.push_back(p);
    }
    ASSERT_EQ(leaves.size(), 100u);
    // The index stands for the order of creation, which ties each leaf to its delay and colour:
    // leaf 3 starts at 0.015 s and is red.
    for (int i = 0; i < 100; ++i) {
        CPrimitive& leaf = *leaves[i];
        // The last, leaf 99, at 0.495 s.
        EXPECT_NEAR(leaf.time, -0.005 * i, 1e-12) << i;
        EXPECT_EQ(leaf.base.colour, i % 2 == 0 ? 0xC8FFFFFFu : 0xFFC83232u) << i;
        EXPECT_EQ(texture_key(leaf), "maple");
        // The lifetime varies by a tenth either way, from 0.63 to 0.77 s.
        EXPECT_GE(leaf.lifetime, 0.7 * 0.9 - 1e-12);
        EXPECT_LE(leaf.lifetime, 0.7 * 1.1 + 1e-12);
        EXPECT_EQ(leaf.position_track.function, tavrin::effect::TrackParabolaLerp);
        EXPECT_EQ(leaf.size_track.function, tavrin::effect::TrackFlip);
        // The leaf's size is compared with its own base width instead of a fixed number, so the
        // check holds for whatever size the leaf has.
        EXPECT_FLOAT_EQ(leaf.size_track.first[1], leaf.base.size[0]);
        // On a ring of 18 k round the point, k in [0.9, 1.1).
        const float dx = leaf.base.position[0] - P[0];
        const float dz = leaf.base.position[2] - P[2];
        // Only x and z count, since the ring lies flat. The distance may run from 16.2 to 19.8,
        // with 1e-3 for float rounding.
        const float r = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(r, 18.0f * 0.9f - 1e-3f);
        EXPECT_LT(r, 18.0f * 1.1f + 1e-3f);
        // Every leaf ends at (p.x, p.y + 12, p.z).
        at(leaf, leaf.lifetime * (1.0 - 1e-9));
        EXPECT_NEAR(leaf.current.position[0], P[0], 1e-4f) << i;
        EXPECT_NEAR(leaf.current.position[1], P[1] + 12.0f, 1e-4f) << i;
        EXPECT_NEAR(leaf.current.position[2], P[2], 1e-4f) << i;
    }
    // The fire vortex and the five falls stacked 1.2 apart, 0.15 s apart
    // from 0.6 s.
    EXPECT_EQ(effects_of<tavrin::effect::efEffect::CFireStorm>().size(), 1u);
    const auto falls = effects_of<CSakura>();
    // Five falls of four leaves each. The loop reads the first leaf of each fall, at index 4 x i,
    // so the count must hold before it runs.
    ASSERT_EQ(falls.size(), 20u);
    for (int i = 0; i < 5; ++i) {
        // For the fall with i = 3 this means a start at 0.6 + 0.45 = 1.05 s and a height of 2 +
        // 3.6 = 5.6.
        EXPECT_NEAR(falls[4 * i]->time, -(0.6 + 0.15 * i), 1e-12) << i;
        EXPECT_FLOAT_EQ(falls[4 * i]->position[1], P[1] + 1.2f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(falls[4 * i]->petal_size, 0.48f);
    }
}

TEST_F(EffectMaple, NumberFiveNinetyFiveIsTheVortexAtThePosition) {
    // A single request brings both parts, the fire vortex and all twenty falling leaves.
    spawn(request_of(595, 1.0f));
    EXPECT_EQ(effects_of<tavrin::effect::efEffect::CFireStorm>().size(), 1u);
    EXPECT_EQ(effects_of<CSakura>().size(), 20u);
}

TEST_F(EffectMaple, TheSparkleRingPutsTenSparksOnItsRadius) {
    const float P[3] = {1.0f, 2.0f, 3.0f};
    tavrin::effect::SpawnSparkleRingWhite(runtime, P, 2.0f, 0.5f);
    const auto made = sparks();
    ASSERT_EQ(made.size(), 10u);
    for (CBillboard* b : made) {
        const float dx = b->base.position[0] - P[0];
        const float dz = b->base.position[2] - P[2];
        // The distance is taken in x and z only; the height is checked apart and must stay that of
        // the point.
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 2.0f, 1e-5f);
        EXPECT_FLOAT_EQ(b->base.position[1], P[1]);
        EXPECT_DOUBLE_EQ(b->lifetime, 1.0);
    }
}

TEST_F(EffectMaple, ARingOfRadiusZeroPutsAllTenSparksOnThePoint) {
    const float P[3] = {1.0f, 2.0f, 3.0f};
    // A radius of 0 is a valid ring: no spark is dropped, and each offset from the point is simply
    // 0.
    tavrin::effect::SpawnSparkleRingWhite(runtime, P, 0.0f, 0.5f);
    const auto made = sparks();
    ASSERT_EQ(made.size(), 10u);
    for (CBillboard* b : made) {
        EXPECT_FLOAT_EQ(b->base.position[0], P[0]);
        EXPECT_FLOAT_EQ(b->base.position[2], P[2]);
    }
}

TEST_F(EffectMaple, NumberFiveNinetySixTakesItsRadiusFromTheScaleAndItsSparksFromTheFirstValue) {
    tavrin::effect::EffectRequest request = request_of(596, 3.0f);
    request.set_param1(0.25f);
    spawn(request);
    const auto made = sparks();
    ASSERT_EQ(made.size(), 10u);
    // The request's position has x = 4 and z = 6, so the distance from there is the radius, which
    // must equal the scale of 3.
    const float dx = made[0]->base.position[0] - 4.0f;
    const float dz = made[0]->base.position[2] - 6.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3.0f, 1e-5f);
}

}  // namespace effect_maple_test
