// The charm cards: their flights, turns and arrivals, the thunder card's
// bolts counted one step late, the draw of their own cards, and a card
// effect without a card.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/recording.h"
#include "effect/catalogue/flight/cards.h"
#include "effect/catalogue/flight/flight_fixture.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace effect_hakuto_test {

class Hakuto : public flight_testing::flight_test {
protected:
    static constexpr float kA[3] = {0.0f, 2.0f, 0.0f};
    static constexpr float kB[3] = {6.0f, 12.0f, -3.0f};

    // The bolts the cards made (not counting the arrival's three).
    std::size_t volts() const { return effects_of<CLightningVolt>().size(); }
};

// The thunder card flies to its end over the rise, then turns three
// accelerating turns; its card is its own world quad of "fuda".
TEST_F(Hakuto, GouraiFliesThenSpinsThreeTurns) {
    auto* const card = new efEffect::CHakutoGourai(runtime, kA, kB, 0.5f, 0.3, 1.7, 1.0f);
    EXPECT_EQ(card->category, 2);
    EXPECT_FLOAT_EQ(card->riseFraction, 0.15f);
    ASSERT_NE(card->card, nullptr);
    EXPECT_EQ(card->card->slot, -1);
    EXPECT_NE(dynamic_cast<CPrimitive*>(card->card.get()), nullptr);
    EXPECT_EQ(texture_key(*card->card), "fuda");
    EXPECT_EQ(card->card->base.size[0], 0.33536586f);
    EXPECT_EQ(card->card->alpha_track.second[0], 0.95f);
    step(0.0);
    step(0.15);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(card->card->current.position[i], (kA[i] + kB[i]) / 2.0f, 1e-5f);
    EXPECT_EQ(card->card->current.rotation, 0.5f);
    step(1.85);
    EXPECT_FALSE(alive(card));
}

// Mended: with hold 0 the spin was 0/0. The arrival pieces come (with
// lifetimes 0) in the step that reaches the end, which is the last.
TEST_F(Hakuto, GouraiWithoutHoldArrivesInItsLastStep) {
    // The managers step before the card, so pieces of no life are seen.
    SpawnBillboard(runtime, u"ball_02", kA, 100.0, 1.0f, 0xFFFFFFFFu, 2);
    SpawnBillboard(runtime, u"ball_02", kA, 100.0, 1.0f, 0xFFFFFFFFu, 5);
    auto* const card = new efEffect::CHakutoGourai(runtime, kA, kB, 0.5f, 0.3, 0.0, 1.0f);
    EXPECT_EQ(card->riseFraction, 1.0f);
    step(0.0);
    step(0.2);
    EXPECT_TRUE(keyed("ball_05").empty());
    const float rotationBefore = card->card->current.rotation;
    EXPECT_EQ(rotationBefore, 0.5f);
    card->flags |= CEffect::kKeep;
    step(0.2);
    EXPECT_FALSE(alive(card));
    EXPECT_EQ(card->card->current.rotation, 0.5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(card->card->current.position[i], kB[i]);
    const auto glows = keyed("ball_05");
    ASSERT_EQ(glows.size(), 2u);
    for (CBillboard* g : glows) {
        EXPECT_EQ(g->lifetime, 0.0);
        EXPECT_TRUE(finite(g->base));
    }
    EXPECT_EQ(heard(u"ef104"), 1);
    delete card;
}

// Mended: a card of no duration (attack) or no flight (hold) divided 0 by
// 0; it is at its end at once, on its base rotation, never NaN.
TEST_F(Hakuto, CardsOfNoTimeAreAtTheirEnds) {
    auto* const attack = new efEffect::CHakutoAttack(runtime, kA, kB, 0.5f, 0.0, 1.0f);
    auto* const hold = new efEffect::CHakutoHold(runtime, kA, kB, 0.5f, 0.0, 0.5, 1.0f);
    auto* const gourai = new efEffect::CHakutoGourai(runtime, kA, kB, 0.5f, 0.0, 0.0, 1.0f);
    attack->flags |= CEffect::kKeep;
    gourai->flags |= CEffect::kKeep;
    step(0.0);
    for (const efEffect::CCardEffect* e :
         {static_cast<efEffect::CCardEffect*>(attack), static_cast<efEffect::CCardEffect*>(hold),
          static_cast<efEffect::CCardEffect*>(gourai)}) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e->card->current.position[i], kB[i]);
        EXPECT_EQ(e->card->current.rotation, 0.5f);
    }
    EXPECT_FALSE(alive(attack));
    EXPECT_FALSE(alive(gourai));
    step(0.1);
    for (CBillboard* b : all_billboards())
        EXPECT_TRUE(finite(b->base));
    delete attack;
    delete gourai;
}

// A step over k bolt periods makes 3 k bolts, counted one step late.
TEST_F(Hakuto, GouraiBoltsThreePerCrossedPeriodOneStepLate) {
    auto* const card = new efEffect::CHakutoGourai(runtime, kA, kB, 0.0f, 1.0, 1.0, 1.0f);
    step(0.0);
    step(0.1);  // the step before, (-0.1, 0]: none
    EXPECT_EQ(volts(), 0u);
    step(0.07);  // (t - 2 dt, t - dt] = (0.03, 0.1]: four periods of 0.02
    EXPECT_EQ(volts(), 12u);
    step(0.05);  // (0.12, 0.17]: 0.14 and 0.16
    EXPECT_EQ(volts(), 12u + 6u);
    for (CLightningVolt* v : effects_of<CLightningVolt>()) {
        EXPECT_EQ(v->pointed_ends, 1);
        EXPECT_EQ(v->lifetime, 0.4);
    }
    EXPECT_TRUE(alive(card));
}

// The hold card turns three times on its way and ends on its base
// rotation; its arrival makes the glows, rings, sixty flames, the smoke
// and the fail smoke, late by 0.8 of the hold.
TEST_F(Hakuto, HoldEndsItsTurnsOnTheBaseRotation) {
    SpawnBillboard(runtime, u"ball_02", kA, 100.0, 1.0f, 0xFFFFFFFFu, 2);
    SpawnBillboard(runtime, u"ball_02", kA, 100.0, 1.0f, 0xFFFFFFFFu, 5);
    auto* const card = new efEffect::CHakutoHold(runtime, kA, kB, 0.25f, 0.3, 1.5, 1.0f);
    EXPECT_EQ(card->card->slot, -1);
    EXPECT_EQ(dynamic_cast<CPrimitive*>(card->card.get()), nullptr) << "a camera-facing card";
    step(0.0);
    step(0.1);
    EXPECT_NEAR(card->card->current.rotation, 0.25f + 18.849556f / 3.0f, 1e-4f);
    step(0.2);
    EXPECT_EQ(card->card->current.rotation, 0.25f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(card->card->current.position[i], kB[i], 1e-5f);
    const double d = static_cast<double>(0.8f) * 1.5;
    EXPECT_EQ(keyed("circle_11").size(), 3u);
    EXPECT_EQ(fresh("smoke_00").size(), 60u);
    const auto smoke = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0]->time, -d);
    const auto fail = effects_of<efEffect::CBatFailItem>();
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_EQ(fail[0]->time, -(d + 0.2));
    EXPECT_EQ(heard(u"ef075"), 1);
    step(0.5);
    EXPECT_EQ(card->card->current.rotation, 0.25f);
}

// The straight card and the small pink ones.
TEST_F(Hakuto, AttackAndSexyFlyStraight) {
    auto* const attack = new efEffect::CHakutoAttack(runtime, kA, kB, -1.5707964f, 0.3, 1.0f);
    auto* const sexy = new efEffect::CHakutoSexy(runtime, kA, kB);
    EXPECT_EQ(sexy->card->base.colour, 0xFFFFA0F0u);
    EXPECT_EQ(attack->card->base.rotation, -1.5707964f);
    step(0.0);
    step(0.15);
    for (const efEffect::CCardEffect* e :
         {static_cast<efEffect::CCardEffect*>(attack), static_cast<efEffect::CCardEffect*>(sexy)}) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(e->card->current.position[i], (kA[i] + kB[i]) / 2.0f, 1e-5f);
    }
    EXPECT_NEAR(sexy->card->current.rotation, 18.849556f / 2.0f, 1e-4f);
    step(0.15);
    EXPECT_FALSE(alive(attack));
    EXPECT_FALSE(alive(sexy));
}

// While the card's update group is paused its age stands still.
TEST_F(Hakuto, CardAgeStandsStillWhileTheGroupIsPaused) {
    auto* const card = new efEffect::CHakutoAttack(runtime, kA, kB, 0.0f, 1.0, 1.0f);
    step(0.0);
    step(0.2);
    const double age = card->card->time;
    runtime.run_mask = 2;
    step(0.2);
    EXPECT_EQ(card->card->time, age);
    runtime.run_mask = 0xFFFFFFFFu;
}

// Without a card the effect only keeps time.
TEST_F(Hakuto, WithoutACardTheEffectKeepsTime) {
    auto* const card = new efEffect::CHakutoGourai(runtime, kA, kB, 0.0f, 0.2, 0.2, 1.0f);
    card->card.reset();
    recorder_.ClearCalls();
    EXPECT_TRUE(card->Draw());
    EXPECT_TRUE(lighting_calls().empty());
    step(0.0);
    step(0.3);
    EXPECT_TRUE(alive(card));
    step(0.2);
    EXPECT_FALSE(alive(card));
}

// The draw: lighting read and off, the world transform the identity, the
// card, lighting restored.
TEST_F(Hakuto, DrawsItsCardWithLightingOffAndTheIdentityWorld) {
    gfx::Device* const d = g_D3DApplication->device;
    d->SetRenderState(D3DRS_LIGHTING, 1);
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 3.0f, 4.0f, 5.0f);
    D3D_SetTransform(D3DTS_WORLD, &moved);
    auto* const card = new efEffect::CHakutoGourai(runtime, kA, kB, 0.0f, 0.3, 1.7, 1.0f);
    step(0.0);
    step(0.1);
    recorder_.ClearCalls();
    EXPECT_TRUE(card->Draw());
    const std::vector<std::string> golden{"GetRenderState(137)", "SetRenderState(137, 0)", "world",
                                          "draw", "SetRenderState(137, 1)"};
    EXPECT_EQ(lighting_calls(), golden);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&g_D3DApplication->world));
}

// Eighty steps of hearts round the ring, three cards at the first.
TEST_F(Hakuto, CharmHeartsMakeThreeCardsAndRingsOfHearts) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    SpawnCharmHearts(runtime, p, 5.0f);
    EXPECT_EQ(effects_of<efEffect::CHakutoSexy>().size(), 3u);
    const auto hearts = keyed("heart_01");
    ASSERT_EQ(hearts.size(), 480u);
    for (CBillboard* h : hearts) {
        EXPECT_NEAR(std::hypot(h->base.position[0], h->base.position[2]), 5.0f, 1e-4f);
        EXPECT_LE(h->time, -0.3);
        EXPECT_GE(h->time, -(0.3 + 0.02 * 79) - 1e-9);
    }
    EXPECT_EQ(heard(u"ef037"), 1);
    EXPECT_EQ(heard(u"ef044"), 1);
}

TEST_F(Hakuto, NumbersAreWired) {
    struct row_t {
        std::int32_t number;
        std::size_t gourai, attack, hold, sexy;
    };
    for (const row_t& row : {row_t{445, 0, 0, 6, 0}, row_t{446, 0, 0, 0, 3}, row_t{447, 7, 0, 0, 0},
                             row_t{450, 0, 1, 0, 0}}) {
        ClearAllEffects(runtime);
        EffectHandle handle = SpawnEffect(runtime, request_of(row.number, 4.0f));
        EXPECT_FALSE(handle);
        EXPECT_EQ(effects_of<efEffect::CHakutoGourai>().size(), row.gourai) << row.number;
        EXPECT_EQ(effects_of<efEffect::CHakutoAttack>().size(), row.attack) << row.number;
        EXPECT_EQ(effects_of<efEffect::CHakutoHold>().size(), row.hold) << row.number;
        EXPECT_EQ(effects_of<efEffect::CHakutoSexy>().size(), row.sexy) << row.number;
    }
    ClearAllEffects(runtime);
    (void)SpawnEffect(runtime, request_of(447, 4.0f));
    const auto cards = effects_of<efEffect::CHakutoGourai>();
    ASSERT_EQ(cards.size(), 7u);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const efEffect::CHakutoGourai* g = cards[i];
        EXPECT_EQ(g->end[1], 12.0f);
        EXPECT_EQ(g->rotation, -1.5707964f);
        EXPECT_EQ(g->duration, 2.0);
        // Six on a ring of the scale round the target, the last above it.
        EXPECT_NEAR(std::hypot(g->end[0] - 10.0f, g->end[2] + 2.0f), i < 6 ? 4.0f : 0.0f, 1e-4f);
    }
}

}  // namespace effect_hakuto_test
