// The cross sparkle burst: its ring, flash, sounds and the 32 sparkles on
// the half sphere that faces the camera; number 590.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/spells/spells.h"
#include "effect/catalogue/spells/spells_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace sparkleburst_test {

// Spawns the cross sparkle burst at a fixed point with scale 2 and checks the billboards and
// sounds it leaves in the runtime. The tests find the pieces by texture key, and `sparkles()`
// narrows "cross_00" to the `CBBAfter` ones. Two tests call the spawner directly; the last goes
// through `SpawnEffect`, to show that the number leads to the same burst.
class SparkleBurst : public spells_testing::spells_test {
protected:
    // The sparkle test repeats these coordinates as literals when it measures offsets, so change
    // both together.
    const float p_[3] = {1.0f, 2.0f, -3.0f};

    std::vector<CBBAfter*> sparkles() const {
        std::vector<CBBAfter*> out;
        for (CBillboard* b : keyed("cross_00")) {
            // The cast gives null for a billboard of another type, which drops out of the count.
            if (auto* a = dynamic_cast<CBBAfter*>(b))
                out.push_back(a);
        }
        return out;
    }
};

}  // namespace sparkleburst_test

using namespace sparkleburst_test;

TEST_F(SparkleBurst, RingFlashAndSounds) {
    SpawnCrossSparkleBurst(runtime, p_, 2.0f);
    const std::vector<CBillboard*> ring = keyed("circle_11");
    // Fatal, because `ring[0]` below would index an empty vector.
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0]->lifetime, 0.7);
    EXPECT_EQ(ring[0]->base.size[0], 0.0f);
    EXPECT_EQ(ring[0]->base.colour, 0x64FFFFFFu);
    EXPECT_EQ(ring[0]->size_track.first[0], 2.0f);
    EXPECT_EQ(ring[0]->size_track.argument, track_argument_t(curve_t(CurveRoot4)));
    EXPECT_EQ(ring[0]->alpha_track.second[0], 0.8f);
    EXPECT_EQ(ring[0]->depth_test, 0);
    // The cross flash: its "cross_01" cross of 1.2 s turned a quarter pi.
    const std::vector<CBillboard*> flash = keyed("cross_01");
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0]->lifetime, 1.25);
    EXPECT_EQ(flash[0]->base.colour & 0x00FFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(heard(u"ef906"), 1);
    EXPECT_EQ(heard(u"se070"), 0);
    // The second sound is delayed: a step without time comes first, then 0.1 s is enough for it to
    // play.
    step(0.0);
    step(0.1);
    EXPECT_EQ(heard(u"se070"), 1);
}

// The camera looks along +z: every sparkle flies out towards -z, 0.8 to
// 1.4 scales from the point.
TEST_F(SparkleBurst, SparklesFlyOverTheHalfSphereFacingTheCamera) {
    SpawnCrossSparkleBurst(runtime, p_, 2.0f);
    const std::vector<CBBAfter*> made = sparkles();
    ASSERT_EQ(made.size(), 32u);
    for (CBBAfter* b : made) {
        EXPECT_GE(b->lifetime, 0.7);
        EXPECT_LT(b->lifetime, 1.1);
        EXPECT_DOUBLE_EQ(b->after_lifetime, b->lifetime / 3.0);
        // This is 0.1f widened to double; a plain 0.1 would fail the exact comparison.
        EXPECT_EQ(b->interval, 0.10000000149011612);
        EXPECT_EQ(b->base.colour, 0x00FFFFFFu);
        EXPECT_EQ(b->base.position[0], 1.0f);
        EXPECT_GE(b->base.size[0], 0.08f - 1e-6f);
        EXPECT_LE(b->base.size[0], 0.16f + 1e-6f);
        const float* target = b->position_track.first.data();
        const float dx = target[0] - 1.0f;
        const float dy = target[1] - 2.0f;
        // Adding 3 subtracts the point's z of -3: a target at z = -4 gives dz = -1, towards the
        // camera.
        const float dz = target[2] + 3.0f;
        EXPECT_LE(dz, 1e-5f);
        const float reach = std::sqrt(dx * dx + dy * dy + dz * dz);
        // At scale 2 the reach of 0.8 to 1.4 scales becomes 1.6 to 2.8, with slack for float
        // rounding.
        EXPECT_GE(reach, 1.6f - 1e-4f);
        EXPECT_LE(reach, 2.8f + 1e-4f);
        EXPECT_EQ(b->position_track.argument, track_argument_t(curve_t(CurveRoot2)));
        const curve_t blink = curve_of(b->alpha_track.argument);
        EXPECT_EQ(blink.drawing(), &CurveFlicker);
        EXPECT_GE(b->alpha_track.first[0], 0.7f);
        EXPECT_LE(b->alpha_track.first[0], 0.9f);
        EXPECT_EQ(b->depth_test, 1);
    }
}

TEST_F(SparkleBurst, NumberFiveNinetyIsTheBurst) {
    // False here means that no effect is handed back, not that nothing was spawned.
    EXPECT_FALSE(SpawnEffect(runtime, request_of(590, 2.0f)));
    EXPECT_EQ(sparkles().size(), 32u);
    EXPECT_EQ(runtime.effect_count > 0, true);
}
