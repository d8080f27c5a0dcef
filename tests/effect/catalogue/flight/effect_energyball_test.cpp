// The energy ball: sparks per 0.02 s and discs per 0.25 s, coloured by
// kind, never ending; SetPosition moves only what comes later. The magma's
// drops likewise. Both come back from the factory inactive.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/flight/balls.h"
#include "effect/catalogue/flight/flight_fixture.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_energyball_test {

class EnergyBall : public flight_testing::flight_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

    efEffect::CEnergyBall* make(std::int32_t kind) {
        auto* const ball = new efEffect::CEnergyBall(runtime, kAt, 2.0f, kind);
        ball->Activate(1);
        return ball;
    }
};

// A step over three 0.02 s boundaries makes three sparks; a step of 0
// none.
TEST_F(EnergyBall, OneSparkPerCrossedBoundaryAndNoneForNoTime) {
    efEffect::CEnergyBall* const ball = make(1);
    EXPECT_EQ(ball->category, 5);
    step(0.0);
    EXPECT_TRUE(keyed("ball_05").empty());
    step(0.065);
    EXPECT_EQ(fresh("ball_05").size(), 3u);
    step(0.0);
    EXPECT_TRUE(fresh("ball_05").empty());
    EXPECT_TRUE(alive(ball));
}

// Kinds without colours of their own (2, 3, 6) take the last row.
TEST_F(EnergyBall, OtherKindsTakeTheLastColours) {
    for (const std::int32_t kind : {2, 3, 6, 0, -1, 99})
        EXPECT_EQ(efEffect::CEnergyBall::SparkColour(kind), 0xB432C832u) << kind;
    EXPECT_EQ(efEffect::CEnergyBall::SparkColour(1), 0xC6C85032u);
    EXPECT_EQ(efEffect::CEnergyBall::SparkColour(7), 0xB46464C8u);
    for (const std::int32_t kind : {2, 3, 6}) {
        ClearAllEffects(runtime);
        make(kind);
        step(0.0);
        step(0.25);
        for (CBillboard* s : keyed("ball_05"))
            EXPECT_EQ(s->base.colour, 0xB432C832u) << kind;
        const auto discs = keyed("galaxy01");
        ASSERT_EQ(discs.size(), 3u) << kind;
        EXPECT_EQ(discs[0]->base.colour, 0xB464FA14u) << kind;
        EXPECT_EQ(discs[0]->size_track.second[0], 0.45f);
        EXPECT_EQ(discs[0]->alpha_track.second[0], 0.55f);
        EXPECT_EQ(discs[0]->depth_test, 1);
    }
}

// Sparks already flying still converge on the old position; later ones on
// the new.
TEST_F(EnergyBall, SetPositionMovesOnlyLaterSparks) {
    efEffect::CEnergyBall* const ball = make(4);
    step(0.0);
    step(0.03);
    const auto early = fresh("ball_05");
    ASSERT_EQ(early.size(), 1u);
    const float moved[3] = {-5.0f, 0.0f, 7.0f};
    ball->SetPosition(moved);
    step(0.02);
    const auto late = fresh("ball_05");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(early[0]->position_track.first[0], 1.0f);
    EXPECT_EQ(early[0]->position_track.first[2], 3.0f);
    EXPECT_EQ(late[0]->position_track.first[0], -5.0f);
    EXPECT_EQ(late[0]->position_track.first[2], 7.0f);
}

// The magma: two ground glows and eight drops per 0.1 s, moved likewise.
TEST_F(EnergyBall, MagmaErruptsEveryTenthAndMovesLaterDrops) {
    auto* const magma = new efEffect::CMagma(runtime, kAt, 2.0f);
    magma->Activate(1);
    step(0.0);
    step(0.1);
    const auto drops = fresh("ball_02");
    ASSERT_EQ(drops.size(), 8u);
    for (CBillboard* d : drops) {
        EXPECT_EQ(d->base.position[0], 1.0f);
        const std::uint32_t a = d->base.colour >> 24;
        EXPECT_GE(a, 140u);
        EXPECT_LE(a, 254u);
        EXPECT_EQ(d->base.colour & 0xFFFFFFu, 0xC86432u);
        EXPECT_EQ(d->position_track.function, TrackBallistic);
        EXPECT_EQ(d->position_track.second[1], -30.0f);
    }
    EXPECT_EQ(primitives("circle_02").size(), 2u);
    const float moved[3] = {9.0f, 0.0f, 0.0f};
    magma->SetPosition(moved);
    for (CBillboard* d : drops)
        EXPECT_EQ(d->base.position[0], 1.0f);
    step(0.1);
    for (CBillboard* d : fresh("ball_02"))
        EXPECT_EQ(d->base.position[0], 9.0f);
    step(10.0);
    EXPECT_TRUE(alive(magma)) << "never ends by itself";
}

// 687 and 689 come back inactive; dropped unactivated they are deleted.
TEST_F(EnergyBall, FactoryHandsThemBackInactive) {
    for (const std::int32_t n : {687, 689}) {
        EffectRequest request = request_of(n, 2.0f);
        request.variant = 5;
        {
            EffectHandle handle = SpawnEffect(runtime, request);
            ASSERT_TRUE(handle) << n;
            EXPECT_TRUE(handle.owned()) << n;
            EXPECT_FALSE(alive(handle.get())) << n;
            EXPECT_EQ(handle->category, 5) << n;
            if (n == 687) {
                auto* const ball = dynamic_cast<efEffect::CEnergyBall*>(handle.get());
                ASSERT_NE(ball, nullptr);
                EXPECT_EQ(ball->colourKind, 5);
                EXPECT_EQ(ball->size, 2.0f);
            } else {
                EXPECT_NE(dynamic_cast<efEffect::CMagma*>(handle.get()), nullptr);
            }
        }
        EXPECT_EQ(runtime.effect_count, 0) << n;
        EffectHandle kept = SpawnEffect(runtime, request);
        CEffect* const live = kept.Activate(1);
        ASSERT_NE(live, nullptr);
        EXPECT_TRUE(alive(live));
        ClearAllEffects(runtime);
    }
}

}  // namespace effect_energyball_test
