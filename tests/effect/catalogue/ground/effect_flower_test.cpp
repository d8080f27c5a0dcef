// The flower light: its discs and rings on the ground and facing the
// camera, its streaks' and sparkles' draws (the last only when registered),
// pausing and ending, and number 402.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/ground/ground_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"

namespace effect_flower_test {

using namespace tavrin::effect;

// Runs the flower light through its emission periods and calls its two emitters directly. Most
// checks advance the runtime by hand: a step of no time comes first, then one whose length decides
// how many periods are crossed, and the pieces are counted by layer and texture key. The emitters
// are checked by comparing random states, since a refused piece must use fewer draws than an
// accepted one.
class EffectFlower : public ground_testing::ground_test {
protected:
    // The handle does not own the light, so the returned pointer stays good after the handle goes
    // out of scope here. The cast gives null if the number made another type.
    efEffect::CFlowerLight* light() {
        EffectHandle handle = SpawnEffect(runtime, request_of(402, 2.0f));
        EXPECT_TRUE(handle);
        EXPECT_FALSE(handle.owned());
        return dynamic_cast<efEffect::CFlowerLight*>(handle.get());
    }
    // Pieces of one texture come in two kinds; counting the CPrimitive ones separates those laid
    // on the ground from those facing the camera.
    static int count_primitives(const std::vector<CBillboard*>& pieces) {
        int n = 0;
        for (const CBillboard* b : pieces)
            n += dynamic_cast<const CPrimitive*>(b) != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(EffectFlower, EachPeriodMakesItsPiecesOnTheGroundAndFacingTheCamera) {
    efEffect::CFlowerLight* const f = light();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(alive(f));
    step(0.0);
    EXPECT_TRUE(all_billboards().empty());
    // One step of 0.95 s crosses nine boundaries of 0.1 s, each making a disc pair, a streak and a
    // sparkle: 18 discs, 9 streaks, 9 sparkles. The slower ring period is crossed once, for one
    // pair.
    step(0.95);
    const std::vector<CBillboard*> discs = in(5, "circle_02");
    ASSERT_EQ(discs.size(), 18u);
    EXPECT_EQ(count_primitives(discs), 9);
    EXPECT_EQ(discs[0]->base.colour, 0x28969632u);
    EXPECT_EQ(discs[0]->base.size[0], 1.8f);
    const std::vector<CBillboard*> rings = in(5, "circle_11");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(count_primitives(rings), 1);
    EXPECT_EQ(rings[0]->size_track.first[0], 2.4f);
    EXPECT_EQ(rings[0]->base.colour, 0x3C969632u);
    EXPECT_EQ(in(5, "ball_03").size(), 9u);
    EXPECT_EQ(in(5, "ball_02").size(), 9u);
}

// The streak's draws: scale, radius, angle, then (registered) the height.
TEST_F(EffectFlower, AStreakRisesAlongItsFlight) {
    mix_seed();
    RandomState128 r = runtime.random;
    const float c[3] = {1.0f, 2.0f, 3.0f};
    EmitFlowerStreak(runtime, c, 2.0f, 5);
    // The lambda holds the replay by reference, so each call moves it on by one draw. The calls
    // stay in separate statements because their order decides which value gets which word.
    const auto u = [&r] { return RandomFloatRange({0.0f, 1.0f}, r); };
    const float e = (0.2f + 0.2f * u()) * 2.0f;
    const float d = (0.9f + 0.10000002f * u()) * 0.90000004f;
    const float theta = 6.2831855f * u();
    const float h = u();
    EXPECT_EQ(runtime.random, r);
    const float radius = d * 2.0f;
    const std::vector<CBillboard*> made = in(5, "ball_03");
    ASSERT_EQ(made.size(), 1u);
    auto* const p = dynamic_cast<CPrimitive*>(made[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->base.size[0], 0.1f * e);
    EXPECT_EQ(p->base.size[1], 2.0f * e);
    EXPECT_EQ(p->base.colour, 0x78969632u);
    // The cosine is taken in double and then narrowed; the exact comparison needs the same
    // rounding as the emitter.
    EXPECT_EQ(p->base.position[0],
              1.0f + radius * static_cast<float>(std::cos(static_cast<double>(theta))));
    // With size 2 the rise is 1.8 to 2.7, so the streak heads for a height between 3.8 and 4.7.
    EXPECT_EQ(p->position_track.first[1], 2.0f + (1.8f + 0.9000001f * h) * 2.0f * 0.5f);
    EXPECT_EQ(p->mode, 1);
    EXPECT_EQ(p->face_camera, 1);
    EXPECT_DOUBLE_EQ(p->lifetime, 1.2);
}

// A refused streak or sparkle skips its last draw.
TEST_F(EffectFlower, ARefusedStreakOrSparkleSkipsItsLastDraw) {
    const float c[3] = {0.0f, 0.0f, 0.0f};
    RandomState128 before = runtime.random;
    // Layer 16 takes no billboard, so the emitter returns after three draws; the accepted sparkle
    // in layer 5 below makes the fourth.
    EmitFlowerStreak(runtime, c, 1.0f, 16);
    EXPECT_EQ(runtime.random, advanced(before, 3));
    before = runtime.random;
    EmitFlowerSparkle(runtime, c, 1.0f, 16);
    EXPECT_EQ(runtime.random, advanced(before, 3));
    EXPECT_TRUE(all_billboards().empty());
    before = runtime.random;
    EmitFlowerSparkle(runtime, c, 1.0f, 5);
    EXPECT_EQ(runtime.random, advanced(before, 4));
}

// At size 0 the pieces have no size; a streak with no flight keeps a zero
// axis (no NaN).
TEST_F(EffectFlower, SizeZeroStillEmits) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    auto* const f = new efEffect::CFlowerLight(runtime, at, 0.0f);
    step(0.0);
    step(0.11);
    EXPECT_TRUE(alive(f));
    EXPECT_EQ(in(5, "circle_02").size(), 2u);
    const std::vector<CBillboard*> streaks = in(5, "ball_03");
    ASSERT_EQ(streaks.size(), 1u);
    const auto* p = dynamic_cast<const CPrimitive*>(streaks[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->base.size[1], 0.0f);
    // Normalising a flight of length 0 would divide by 0. A NaN would fail this check, as it
    // equals nothing.
    for (const float a : p->axis)
        EXPECT_EQ(a, 0.0f);
}

TEST_F(EffectFlower, HiddenItPausesAndAlphaZeroEndsIt) {
    efEffect::CFlowerLight* const f = light();
    f->SetVisible(false);
    step(0.0);
    step(0.5);
    EXPECT_TRUE(all_billboards().empty());
    f->SetVisible(true);
    step(0.11);
    // Two discs are one period's worth: the 0.5 s spent hidden is not made up for once the light
    // is shown.
    EXPECT_EQ(in(5, "circle_02").size(), 2u);
    f->SetAlpha(0);
    step(0.1);
    // The light ends in the update after SetAlpha(0), so from here its pointer is only looked up,
    // not read through.
    EXPECT_FALSE(alive(f));
}

}  // namespace effect_flower_test
