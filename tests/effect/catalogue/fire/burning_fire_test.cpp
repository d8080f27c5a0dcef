// The burning fire: its puffs, sparks, rings and flame cylinders, their
// layers and limits, and when it ends.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/fire/fire_fixture.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/tracks.h"
#include "effect/runtime/vertex_mgr.h"

using namespace tavrin::effect;

namespace burning_fire_test {

class BurningFire : public fire_testing::fire_test {
protected:
    static constexpr float kAt[3] = {1.0f, 0.0f, -2.0f};
    static constexpr std::uint32_t kFlame = 0xA06464C8u;
    static constexpr std::uint32_t kSpark = 0xC83232C8u;

    // The fire of number 60 at scale 6 (factor 1), with the given period,
    // ring size and layer choice.
    efEffect::CFire* fire(double sparkPeriod = 0.035, float ringSize = 3.0f, bool low = true) {
        return new efEffect::CFire(runtime, kAt, 0.45f, 9.0f, 13, kFlame, kSpark, low, sparkPeriod,
                                   1.4, 3.0f, ringSize);
    }

    // The flame cylinders in slot order.
    std::vector<CEffectModel*> cylinders() const { return models(); }
};

}  // namespace burning_fire_test

using namespace burning_fire_test;

// Frames of 1/60 s: a puff every 0.01 s, 13 sparks at most, two rings and
// two cylinders (at 0.1 and 0.2 s); the fire ends in the step that reaches
// 0.5 s.
TEST_F(BurningFire, RunsHalfASecondWithItsPuffsSparksAndTwoRings) {
    efEffect::CFire* f = fire();
    step(0.0);
    EXPECT_TRUE(keyed("smoke_00").empty()) << "nothing at time 0";
    std::vector<double> ring_times;
    double t = 0.0;
    for (int i = 1; i < 100 && alive(f); ++i) {
        const std::size_t before = keyed("circle_18").size();
        step(1.0 / 60.0);
        t += 1.0 / 60.0;
        for (std::size_t r = before; r < keyed("circle_18").size(); ++r)
            ring_times.push_back(t);
    }
    EXPECT_FALSE(alive(f));
    EXPECT_NEAR(t, 0.5, 1.0 / 60.0);
    EXPECT_GE(t, 0.5 - 1e-9);
    // Every piece outlives the fire. trunc(t / 0.01) over the life: 50
    // puffs (51 with the step past 0.5).
    const std::size_t puffs = keyed("smoke_00").size();
    EXPECT_GE(puffs, 50u);
    EXPECT_LE(puffs, 51u);
    EXPECT_EQ(keyed("ball_03").size(), 13u);
    ASSERT_EQ(ring_times.size(), 2u);
    EXPECT_NEAR(ring_times[0], 0.1, 1.0 / 60.0);
    EXPECT_GE(ring_times[0], 0.1 - 1e-9);
    EXPECT_NEAR(ring_times[1], 0.2, 1.0 / 60.0);
    EXPECT_GE(ring_times[1], 0.2 - 1e-9);
    EXPECT_EQ(cylinders().size(), 2u);
}

// Period 0: no sparks; ring size 0 (or below): no rings, no cylinders.
TEST_F(BurningFire, PeriodZeroMakesNoSparksAndRingSizeZeroNoRings) {
    struct row_t {
        double period;
        float ringSize;
        std::size_t sparks;
        std::size_t rings;
    };
    for (const row_t& row : {row_t{0.0, 3.0f, 0, 2}, row_t{0.035, 0.0f, 13, 0},
                             row_t{0.035, -1.0f, 13, 0}, row_t{0.0, 0.0f, 0, 0}}) {
        ClearAllEffects(runtime);
        fresh("ball_03");
        efEffect::CFire* f = fire(row.period, row.ringSize);
        step(0.0);
        step(0.6);
        EXPECT_FALSE(alive(f));
        EXPECT_EQ(fresh("ball_03").size(), row.sparks) << row.period << " " << row.ringSize;
        EXPECT_EQ(keyed("circle_18").size(), row.rings) << row.period << " " << row.ringSize;
        EXPECT_EQ(models().size(), row.rings) << row.period << " " << row.ringSize;
    }
}

// One step of 0.35 s crosses three 0.1 s marks but makes the two rings
// only; a later step makes none; after one ring a long step makes the
// other one.
TEST_F(BurningFire, ALongStepMakesTheRemainingRingsNeverMoreThanTwo) {
    efEffect::CFire* f = fire();
    step(0.0);
    step(0.35);
    EXPECT_EQ(f->ringCount, 2);
    EXPECT_EQ(keyed("circle_18").size(), 2u);
    EXPECT_EQ(models().size(), 2u);
    step(0.1);
    EXPECT_EQ(f->ringCount, 2);
    EXPECT_EQ(keyed("circle_18").size(), 2u);

    ClearAllEffects(runtime);
    efEffect::CFire* g = fire();
    step(0.0);
    step(0.155);
    EXPECT_EQ(g->ringCount, 1);
    EXPECT_EQ(keyed("circle_18").size(), 1u);
    step(0.3);
    EXPECT_EQ(g->ringCount, 2);
    EXPECT_EQ(keyed("circle_18").size(), 2u);
}

// A step that crosses more spark periods than remain stops at the limit:
// 13 sparks, the count 13.
TEST_F(BurningFire, SparksStopAtTheLimitWithinAStep) {
    efEffect::CFire* f = fire(0.01, 0.0f);
    step(0.0);
    step(0.055);
    EXPECT_EQ(f->sparkCount, 5);
    EXPECT_EQ(fresh("ball_03").size(), 5u);
    step(0.3);
    EXPECT_EQ(f->sparkCount, 13);
    EXPECT_EQ(fresh("ball_03").size(), 8u);
    step(0.1);
    EXPECT_EQ(fresh("ball_03").size(), 0u);
}

// Puffs, rings and cylinders in layer 3 with the low layer, else 5; the
// sparks always in 5.
TEST_F(BurningFire, LowLayerPutsPuffsAndRingsInLayerThree) {
    for (const bool low : {true, false}) {
        ClearAllEffects(runtime);
        fire(0.035, 3.0f, low);
        step(0.0);
        step(0.155);
        const std::int32_t layer = low ? 3 : 5;
        const std::vector<CBillboard*> puffs = keyed("smoke_00");
        ASSERT_EQ(puffs.size(), 15u);
        for (const CBillboard* b : puffs) {
            EXPECT_EQ(b->category, layer);
            EXPECT_EQ(b->lifetime, 0.6);
            EXPECT_EQ(b->depth_test, 1);
            EXPECT_EQ(b->base.colour, kFlame);
            EXPECT_EQ(b->position_track.function, &TrackBallistic);
        }
        for (const CBillboard* b : keyed("circle_18"))
            EXPECT_EQ(b->category, layer);
        for (const CEffectModel* m : models())
            EXPECT_EQ(m->category, layer);
        for (const CBillboard* b : keyed("ball_03")) {
            EXPECT_EQ(b->category, 5);
            EXPECT_EQ(b->base.colour, kSpark);
        }
    }
}

// A spark: 0.9..1.1 of the spark lifetime, 0.75..1.25 of the spark size,
// hopping twice along a random direction, fading in over 0.1 and out from
// 0.9.
TEST_F(BurningFire, SparksHopWithinTheirRanges) {
    fire(0.035, 0.0f);
    step(0.0);
    step(0.5);
    const std::vector<CBillboard*> sparks = keyed("ball_03");
    ASSERT_EQ(sparks.size(), 13u);
    for (const CBillboard* b : sparks) {
        EXPECT_GE(b->lifetime, 1.4 * 0.9);
        EXPECT_LE(b->lifetime, 1.4 * 1.1);
        EXPECT_GE(b->base.size[0], 0.45f * 0.75f);
        EXPECT_LE(b->base.size[0], 0.45f * 1.25f);
        EXPECT_EQ(b->base.rotation, 0.0f);
        EXPECT_EQ(b->position_track.function, &TrackDoubleHop);
        const std::array<float, 3>& d = b->position_track.first;
        const float v = std::hypot(d[0], d[2]);
        EXPECT_GE(v, 9.0f - 1e-4f);
        EXPECT_LE(v, 18.0f + 1e-4f);
        EXPECT_GE(d[1], 9.0f);
        EXPECT_LE(d[1], 13.5f);
        EXPECT_EQ(b->alpha_track.first[0], 0.1f);
        EXPECT_EQ(b->alpha_track.second[0], 0.9f);
    }
}

// The ring grows from 1.248 r to 4.16 r over 0.7 s, 0.1 above the fire;
// the cylinder of (0.78 r, 2 r, 0.78 r) in the flame colour with alpha
// 0xA0 × 0.625 = 100 (0 at its top) widens to (2.6 r, 0.5 r, 2.6 r) and
// turns by π/20, "effect09" four times round.
TEST_F(BurningFire, RingAndCylinderTakeTheirSizesAndColours) {
    const float r = 3.0f;
    fire(0.0, r);
    step(0.0);
    step(0.1);
    const std::vector<CBillboard*> rings = keyed("circle_18");
    ASSERT_EQ(rings.size(), 1u);
    const CBillboard& ring = *rings[0];
    EXPECT_EQ(ring.lifetime, 0.7);
    EXPECT_EQ(ring.base.size[0], 1.248f * r);
    EXPECT_EQ(ring.size_track.first[0], 4.16f * r);
    EXPECT_EQ(ring.base.position[1], 0.1f);
    EXPECT_EQ(ring.base.colour, kFlame);
    EXPECT_EQ(ring.depth_test, 1);

    const std::vector<CEffectModel*> made = models();
    ASSERT_EQ(made.size(), 1u);
    const CEffectModel& c = *made[0];
    EXPECT_EQ(texture_key(c.texture.get()), "effect09");
    EXPECT_EQ(c.base.position[1], 0.1f);
    EXPECT_EQ(c.base.scale[0], 0.78f * r);
    EXPECT_EQ(c.base.scale[1], 2.0f * r);
    EXPECT_EQ(c.base.first_colour, 0x006464C8u);
    EXPECT_EQ(c.base.last_colour, 0x646464C8u);
    EXPECT_EQ(c.base.uv[2], 4.0f);
    EXPECT_EQ(c.scale_track.function, &TrackLerp3);
    EXPECT_EQ(c.scale_track.first, (std::array<float, 3>{2.6f * r, 0.5f * r, 2.6f * r}));
    EXPECT_EQ(c.angle_track.function, &TrackLerpScalar);
    EXPECT_EQ(c.angle_track.first[0], c.base.angle + 0.15707964f);
    EXPECT_EQ(c.alpha_track.function, &TrackFadeInHoldOut);
    EXPECT_EQ(c.alpha_track.first[0], 0.2f);
    EXPECT_EQ(c.alpha_track.second[0], 0.6f);
    EXPECT_EQ(c.lifetime, 0.7);
}

// The alpha times 0.625, rounded: 0xA0 → 100, 0xFF → 159 (159.375 + 0.5
// truncated), 0x01 → 1 (0.625 + 0.5), 0 → 0; the colour kept.
TEST_F(BurningFire, AlphaTimesRoundsEachChannel) {
    struct row_t {
        std::uint32_t in;
        std::uint32_t out;
    };
    for (const row_t& row : {row_t{0xA06464C8u, 0x646464C8u}, row_t{0xFFC85032u, 0x9FC85032u},
                             row_t{0x01FFFFFFu, 0x01FFFFFFu}, row_t{0x00123456u, 0x00123456u}})
        EXPECT_EQ(spawn::alpha_times(row.in, 0.625f), row.out) << std::hex << row.in;
}

// Without a drawing device the cylinders cannot be built and are skipped;
// the rings still come, and the count still reaches two.
TEST_F(BurningFire, WithoutCylindersTheRingsStillComeAndTheCountAdvances) {
    runtime_t bare{nullptr, sound_env_t{}, effect_testing::kTestSeed};
    auto* f =
        new efEffect::CFire(bare, kAt, 0.45f, 9.0f, 13, kFlame, kSpark, true, 0.0, 1.4, 3.0f, 3.0f);
    UpdateAllEffects(bare, 0.0);
    UpdateAllEffects(bare, 0.25);
    EXPECT_EQ(f->ringCount, 2);
    std::int32_t models_made = 0;
    for (std::int32_t slot = 0; slot < bare.effect_count; ++slot)
        models_made += dynamic_cast<CEffectModel*>(bare.effects[slot]) != nullptr ? 1 : 0;
    EXPECT_EQ(models_made, 0);
    const CVertexMgr* const rings = bare.vertex_managers[3];
    ASSERT_NE(rings, nullptr);
    std::int32_t primitives = 0;
    for (std::int32_t slot = 0; slot < rings->count; ++slot)
        primitives += dynamic_cast<CPrimitive*>(rings->billboards[slot]) != nullptr ? 1 : 0;
    EXPECT_EQ(primitives, 2);
    ClearAllEffects(bare);
}
