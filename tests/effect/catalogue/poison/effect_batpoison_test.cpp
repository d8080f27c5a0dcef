// The poison cloud: smoke triples before 0.6 s, bubbles from 0.6 s on
// (a step ending exactly there makes a bubble), its end at 1.2 s; the
// failed item's smoke and sounds; the bubble fountain with no bubbles; the
// green poison spawns and their numbers.

#include <gtest/gtest.h>

#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/poison_fixture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_random.h"

using namespace tavrin::effect;

namespace effect_batpoison_test {

class EffectBatPoison : public poison_testing::poison_test {
protected:
    static constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};
};

// Each triple's three "smoke_00" puffs go to category 2 of the shared
// batches; bubbles are "bubble_00" sprites in the bubble layer.
TEST_F(EffectBatPoison, AStepEndingAtSixTenthsMakesABubbleNotSmoke) {
    auto* const cloud =
        new efEffect::CBatPoison(runtime, kAt, 1.0f, 0.6f, 0xA0C86496u, 0x78C86496u, 5);
    EXPECT_TRUE(sounds.empty());
    step(0.0);
    cloud->time = 0.6;  // a step of 0.03 that ends at exactly 0.6 passes 0.6
    const std::size_t smoke_before = keyed("smoke_00").size();
    cloud->Update(0.03);
    EXPECT_EQ(keyed("smoke_00").size(), smoke_before);
    const auto bubbles = keyed("bubble_00");
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->category, 5);
    EXPECT_NE(dynamic_cast<CBBSprite*>(bubbles[0]), nullptr);
    EXPECT_EQ(bubbles[0]->base.colour, 0x78C86496u);
    EXPECT_EQ(bubbles[0]->depth_test, 0);
    EXPECT_DOUBLE_EQ(bubbles[0]->lifetime, 1.0);
    // One step earlier it is smoke: three puffs.
    cloud->time = 0.57;
    cloud->Update(0.03);
    EXPECT_EQ(keyed("smoke_00").size(), smoke_before + 3);
}

TEST_F(EffectBatPoison, EndsOnceItsTimeReachesOnePointTwo) {
    auto* const cloud =
        new efEffect::CBatPoison(runtime, kAt, 1.0f, 0.6f, 0xA0C86496u, 0x78C86496u, 5);
    cloud->time = 1.19;
    EXPECT_TRUE(cloud->Update(0.0));
    cloud->time = 1.2;
    EXPECT_FALSE(cloud->Update(0.01));
    const double last = run_out(
        new efEffect::CBatPoison(runtime, kAt, 1.0f, 0.6f, 0xA0000000u, 0x78000000u, 2), 0.05);
    EXPECT_NEAR(last, 1.2, 1e-9);
}

// The bubble: its position from the draws (direction, r, size) and its rise
// from one more draw, scaled by the height factor.
TEST_F(EffectBatPoison, ABubbleSitsAndRisesByTheDraws) {
    mix_seed();
    auto* const cloud =
        new efEffect::CBatPoison(runtime, kAt, 2.0f, 0.5f, 0xA0C86496u, 0x78C86496u, 5);
    cloud->time = 0.64;
    RandomState128 replay = runtime.random;
    cloud->Update(0.04);
    const float e = 6.2831855f * RandomFloatRange({0.0f, 1.0f}, replay);
    const float a = 6.2831855f * RandomFloatRange({0.0f, 1.0f}, replay);
    float n[3];
    DirectionFromAngles(e, a, n);
    const float r = 6.0f - 4.0f * RandomFloatRange({0.0f, 1.0f}, replay);
    const float z = (0.3f + 0.19999999f * RandomFloatRange({0.0f, 1.0f}, replay)) * 2.0f;
    const float rise = (1.5f + RandomFloatRange({0.0f, 1.0f}, replay)) * 2.0f * 0.5f;
    const auto bubbles = keyed("bubble_00");
    ASSERT_EQ(bubbles.size(), 1u);
    const CBillboard& b = *bubbles[0];
    EXPECT_EQ(b.base.position[0], 1.0f + r * n[0] * 2.0f);
    EXPECT_EQ(b.base.position[1], 2.0f + (r * n[1] + 2.5f) * 2.0f * 0.5f);
    EXPECT_EQ(b.base.size[0], z);
    EXPECT_EQ(b.position_track.first[1], b.base.position[1] + rise);
    EXPECT_EQ(runtime.random, replay);
}

// The failed item: three sounds at the 0.01 s mark, a triple per 0.02 s.
TEST_F(EffectBatPoison, TheFailedItemSmokesEveryFiftiethAndSoundsOnce) {
    auto* const fail =
        new efEffect::CBatFailItem(runtime, kAt, 1.0f, 0.8f, 0xA0B4B4B4u, 0x78B4B4B4u);
    step(0.0);
    step(0.005);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(keyed("smoke_00").empty());
    step(0.04);  // to 0.045: the mark and two periods
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef072", u"ef103", u"ef098"}));
    EXPECT_EQ(keyed("smoke_00").size(), 6u);
    EXPECT_NEAR(run_out(fail, 0.1), 1.2, 1e-9);
    EXPECT_EQ(heard_count(u"ef072"), 1);
}

// No bubbles: the smoke puff pair and the four clouds only, started 0.4 s
// into their life.
TEST_F(EffectBatPoison, AFountainOfNoBubblesStillSmokes) {
    SpawnBubbleFountain(runtime, kAt, 3.0f, 0xA0C86432u, 0);
    EXPECT_TRUE(keyed("bubble_00").empty());
    EXPECT_EQ(keyed("smoke").size(), 2u);
    const auto clouds = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(clouds.size(), 4u);
    const float heights[4] = {0.45f, 0.6f, 0.75f, 0.75f};
    const float sizes[4] = {1.8f, 2.4f, 3.0f, 3.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(clouds[i]->position[1], 2.0f + heights[i]) << i;
        EXPECT_FLOAT_EQ(clouds[i]->endRadius, sizes[i]) << i;
        EXPECT_DOUBLE_EQ(clouds[i]->time, 0.4) << i;
        EXPECT_DOUBLE_EQ(clouds[i]->period, 0.015) << i;
    }
    SpawnBubbleFountain(runtime, kAt, 3.0f, 0xA0C86432u, -4);
    EXPECT_TRUE(keyed("bubble_00").empty());
}

// Sixty bubbles 0.02 s apart on a spiral widening with the index.
TEST_F(EffectBatPoison, TheGreenFountainSpiralsItsBubblesOut) {
    SpawnGreenBubbleFountain(runtime, kAt, 3.0f);
    const auto bubbles = keyed("bubble_00");
    ASSERT_EQ(bubbles.size(), 60u);
    EXPECT_EQ(bubbles[0]->base.position[0], 1.0f);
    EXPECT_EQ(bubbles[0]->base.position[2], 3.0f);
    EXPECT_DOUBLE_EQ(bubbles[59]->time, -0.02 * 59);
    for (const CBillboard* b : bubbles) {
        const float dx = b->base.position[0] - 1.0f;
        const float dz = b->base.position[2] - 3.0f;
        EXPECT_LE(dx * dx + dz * dz, 16.0f + 1e-4f);
        EXPECT_EQ(b->base.colour, 0xA032C832u);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef072", u"ef807z", u"ef098", u"ef077b"}));
}

// The green poison numbers: the cloud of size s / 3, sparkles, the smoke
// cloud of s' = 0.6 s + 2.
TEST_F(EffectBatPoison, TheGreenPoisonNumbersMakeTheirPieces) {
    spawn(request_of(29, 3.0f));
    auto clouds = effects_of<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_FLOAT_EQ(clouds[0]->size, 1.0f);
    EXPECT_FLOAT_EQ(clouds[0]->heightFactor, 0.6f);
    EXPECT_EQ(clouds[0]->smokeColour, 0xA032C832u);
    EXPECT_EQ(clouds[0]->bubbleLayer, 5);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef072", u"ef807z"}));
    ClearAllEffects(runtime);
    spawn(request_of(361, 3.0f));
    EXPECT_EQ(keyed("ball_02").size(), 30u);
    ClearAllEffects(runtime);
    spawn(request_of(33, 5.0f));
    clouds = effects_of<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_FLOAT_EQ(clouds[0]->size, 5.0f / 3.0f);
    const auto smoke = effects_of<efEffect::CSmoke>();
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_FLOAT_EQ(smoke[0]->position[1], 2.0f + 1.25f);
    EXPECT_DOUBLE_EQ(smoke[0]->time, 0.4);
}

// The pink cloud (34) and the black and purple pair (583).
TEST_F(EffectBatPoison, ThePinkAndDarkCloudNumbers) {
    spawn(request_of(34, 3.0f));
    auto clouds = effects_of<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(clouds[0]->smokeColour, 0xA0C86496u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef072", u"ef098"}));
    ClearAllEffects(runtime);
    spawn(request_of(583, 3.0f));
    clouds = effects_of<efEffect::CBatPoison>();
    ASSERT_EQ(clouds.size(), 2u);
    EXPECT_EQ(clouds[0]->bubbleLayer, 2);
    EXPECT_EQ(clouds[1]->bubbleColour, 0x78643296u);
}

// The poison strike: slash flashes 1.4 s up, then the green cloud.
TEST_F(EffectBatPoison, ThePoisonStrikeFlashesThenClouds) {
    spawn(request_of(395, 2.0f));
    EXPECT_EQ(effects_of<efEffect::CBatPoison>().size(), 1u);
    EXPECT_EQ(effects_of<efEffect::CSmoke>().size(), 1u);
    EXPECT_EQ(heard_count(u"sb020"), 1);
    EXPECT_EQ(heard_count(u"sb023"), 1);
    EXPECT_FALSE(keyed("ball_03").empty());
}

// The failed item's numbers: grey (37) and orange (364).
TEST_F(EffectBatPoison, TheFailedItemNumbers) {
    spawn(request_of(37, 3.0f));
    spawn(request_of(364, 3.0f));
    const auto fails = effects_of<efEffect::CBatFailItem>();
    ASSERT_EQ(fails.size(), 2u);
    EXPECT_EQ(fails[0]->colour, 0xA0B4B4B4u);
    EXPECT_FLOAT_EQ(fails[0]->heightFactor, 0.8f);
    EXPECT_EQ(fails[1]->colour, 0xA0C86432u);
}

}  // namespace effect_batpoison_test
