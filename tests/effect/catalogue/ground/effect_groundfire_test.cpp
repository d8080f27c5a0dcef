// The ground fire: what stops it, its puffs and their ages, the factory's
// run-ahead of the fire (282) and the smoke (283), and the puff's tracks.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/ground/ground_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"

namespace effect_groundfire_test {

using namespace tavrin::effect;

class EffectGroundFire : public ground_testing::ground_test {
protected:
    std::unique_ptr<efEffect::CGroundFire> fire(bool flame = true) {
        return std::make_unique<efEffect::CGroundFire>(runtime, kOrigin, 0xA0C85032u, flame, 1.0f,
                                                       4.0f);
    }
    // One step of the fire by hand, as its owner makes it.
    static bool advance(efEffect::CGroundFire& f, double dt) {
        f.time += dt;
        return f.Update(dt);
    }
};

TEST_F(EffectGroundFire, IsBuiltUnregisteredInLayerFive) {
    const auto f = fire();
    EXPECT_EQ(f->index, -1);
    EXPECT_EQ(f->flags, 0u);
    EXPECT_EQ(f->category, 5);
    EXPECT_FALSE(alive(f.get()));
    EXPECT_EQ(runtime.effect_count, 0);
}

// Only an alpha byte of 0 stops it; the colour never changes.
TEST_F(EffectGroundFire, OnlyAZeroAlphaStopsIt) {
    struct row_t {
        std::uint32_t colour;
        bool stops;
    };
    for (const row_t row : {row_t{0x00FFFFFFu, true}, row_t{0x00000000u, true},
                            row_t{0x01000000u, false}, row_t{0xFFFFFFFFu, false}}) {
        const auto f = fire();
        f->SetColour(row.colour);
        EXPECT_EQ(f->stopped, row.stops) << std::hex << row.colour;
        EXPECT_EQ(f->colour, 0xA0C85032u);
    }
    for (const std::int32_t alpha : {1, 255, -1}) {
        const auto f = fire();
        f->SetAlpha(alpha);
        EXPECT_FALSE(f->stopped) << alpha;
    }
    const auto f = fire();
    f->SetAlpha(0);
    EXPECT_TRUE(f->stopped);
}

// A fire stopped before its first update still makes that update's puffs.
TEST_F(EffectGroundFire, StoppedBeforeItsFirstUpdateMakesThatUpdatesPuffsThenEnds) {
    const auto f = fire();
    f->SetAlpha(0);
    EXPECT_FALSE(advance(*f, 0.13));
    EXPECT_EQ(in(5, "smoke_00").size(), 2u);
}

// A puff per 0.06 s; outside a run-ahead they start at age 0.
TEST_F(EffectGroundFire, PuffsEveryPointZeroSixSecondsAtAgeZero) {
    const auto f = fire();
    EXPECT_TRUE(advance(*f, 0.0));
    EXPECT_TRUE(billboards(5).empty());
    // 13 steps: twelve steps of 0.01 add up to just below 0.12.
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(advance(*f, 0.01));
    const std::vector<CBillboard*> puffs = in(5, "smoke_00");
    ASSERT_EQ(puffs.size(), 2u);
    for (const CBillboard* b : puffs) {
        EXPECT_EQ(b->time, 0.0);
        EXPECT_DOUBLE_EQ(b->lifetime, 0.6);
    }
}

TEST_F(EffectGroundFire, SmokePuffsLiveThreeSecondsInLayerTwo) {
    const auto f = fire(false);
    EXPECT_TRUE(advance(*f, 0.07));
    ASSERT_EQ(in(2, "smoke_00").size(), 1u);
    EXPECT_DOUBLE_EQ(in(2, "smoke_00")[0]->lifetime, 3.0);
    EXPECT_TRUE(billboards(5).empty());
}

// The puff's draws: size, rotation, angle, distance, then the pull.
TEST_F(EffectGroundFire, APuffRisesBallisticallyAndGrows) {
    mix_seed();
    RandomState128 replay = runtime.random;
    const float at[3] = {1.0f, 2.0f, 3.0f};
    CBillboard* const b = SpawnGroundFlamePuff(runtime, at, 0xA0C85032u, 2.0f, 5.0f, 0.6, 0.25);
    ASSERT_NE(b, nullptr);
    const auto u = [&replay] { return RandomFloatRange({0.0f, 1.0f}, replay); };
    const float s = (0.6f + 0.29999995f * u()) * 2.0f;
    const float r = u() * 6.2831855f;
    const float e = u() * 6.2831855f;
    const float d = u() * 2.0f;
    const float pull = (0.75f + 0.5f * u()) * 5.0f / (0.6f * 0.6f);
    EXPECT_EQ(runtime.random, replay);
    EXPECT_EQ(b->base.size[0], s);
    EXPECT_EQ(b->base.rotation, r);
    EXPECT_EQ(b->base.position[0], 1.0f + std::cos(e) * d);
    EXPECT_EQ(b->base.position[1], 2.0f);
    EXPECT_EQ(b->base.position[2], 3.0f + std::sin(e) * d);
    EXPECT_EQ(b->position_track.function, &TrackBallistic);
    EXPECT_EQ(b->position_track.first[1], 2.0f / 0.6f);
    EXPECT_EQ(b->position_track.second[1], pull);
    EXPECT_EQ(b->size_track.function, &TrackLerp2);
    EXPECT_EQ(b->size_track.first[0], 2.4000001f * s);
    EXPECT_EQ(b->alpha_track.first[0], 0.2f);
    EXPECT_EQ(b->alpha_track.second[0], 0.6f);
    EXPECT_EQ(b->time, 0.25);
    EXPECT_EQ(texture_key(*b), "smoke_00");
}

// 282: 36 steps of 1/60 s; a puff in steps 3, 7, 10, ... 35, each aged by
// the time still to run (0.6 - i / 60, stored as a float).
TEST_F(EffectGroundFire, TheFireNumberRunsAheadThirtySixSteps) {
    EffectHandle handle = SpawnEffect(runtime, request_of(282));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle.owned());
    auto* const f = dynamic_cast<efEffect::CGroundFire*>(handle.get());
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(f->prerun(), 0.0f);
    EXPECT_NEAR(f->time, 0.6, 1e-12);
    EXPECT_TRUE(f->flame);
    EXPECT_EQ(f->colour, 0xA0C85032u);
    EXPECT_EQ(f->rise, 4.0f);
    std::vector<double> ages;
    for (const CBillboard* b : in(5, "smoke_00"))
        ages.push_back(b->time);
    ASSERT_EQ(ages.size(), 10u);
    EXPECT_EQ(ages.front(), static_cast<float>(0.6 - 3 / 60.0));
    EXPECT_EQ(ages.back(), static_cast<float>(0.6 - 35 / 60.0));
    EXPECT_NEAR(ages.back(), 1.0 / 60.0, 1e-6);
}

TEST_F(EffectGroundFire, TheSmokeNumberRunsAheadOneHundredAndEightySteps) {
    EffectHandle handle = SpawnEffect(runtime, request_of(283, 2.0f));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle.owned());
    auto* const f = dynamic_cast<efEffect::CGroundFire*>(handle.get());
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->flame);
    EXPECT_EQ(f->rise, 39.0f);
    EXPECT_EQ(f->prerun(), 0.0f);
    const std::vector<CBillboard*> puffs = in(2, "smoke_00");
    ASSERT_EQ(puffs.size(), 49u);
    EXPECT_EQ(puffs.front()->time, static_cast<float>(3.0 - 3 / 60.0));
    EXPECT_DOUBLE_EQ(puffs.front()->lifetime, 3.0);
}

// A dropped handle deletes the fire; its puffs live on.
TEST_F(EffectGroundFire, ADroppedFireIsDeletedAndItsPuffsLiveOn) {
    { EffectHandle handle = SpawnEffect(runtime, request_of(282)); }
    EXPECT_EQ(in(5, "smoke_00").size(), 10u);
    step(0.0);
    step(1.0 / 60.0);
    EXPECT_EQ(in(5, "smoke_00").size(), 10u);
}

// The owner activates it and stops it: it ends at the next update.
TEST_F(EffectGroundFire, AnActivatedFireEndsAfterSetAlphaZero) {
    EffectHandle handle = SpawnEffect(runtime, request_of(282));
    CEffect* const f = handle.Activate(1);
    ASSERT_NE(f, nullptr);
    step(0.0);
    step(1.0 / 60.0);
    EXPECT_TRUE(alive(f));
    f->SetAlpha(0);
    step(1.0 / 60.0);
    EXPECT_FALSE(alive(f));
}

}  // namespace effect_groundfire_test
