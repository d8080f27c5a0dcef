// The bubbles: the sway track, one bubble's sprite, frames and tracks, and
// the splash's pieces and sounds (284, 287).

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/ground/ground_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"

namespace effect_bubble_test {

using namespace tavrin::effect;

// Checks the bubble spawners against fixed numbers and a replay of their random draws. The fixture
// tests spawn into a shared runtime, look the billboards up by layer and texture key, and cast
// them to their concrete kind to read the tracks and sprite fields. The sway track is a plain
// function over float arrays, so its test calls it directly. The replay holds only if the random
// state is copied after the seed is mixed and before the spawn draws from it.
class EffectBubble : public ground_testing::ground_test {};

// From B = 0 to P = (0, 4, 0) with the sway W = (1, 0, 0) over a life of 2.
TEST(EffectBubbleSway, NoSwayAtTheEndsAndMinusPointSixAtTheMiddle) {
    const float base[3] = {0.0f, 0.0f, 0.0f};
    const float target[3] = {0.0f, 4.0f, 0.0f};
    const float sway[3] = {1.0f, 0.0f, 0.0f};
    const track_argument_t linear = curve_t(CurveLinear);
    float out[3];
    EXPECT_TRUE(TrackLerpSway(out, base, 0.0, 2.0, linear, target, sway));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_TRUE(TrackLerpSway(out, base, 2.0, 2.0, linear, target, sway));
    // Near rather than equal, because the sine of a rounded multiple of π does not come out as
    // exactly 0.
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_EQ(out[1], 4.0f);
    // At half the life sin 1.5π = -1 and the swing has strength 0.6; at one and a half lives it
    // has strength 1.4, so the sway widens with age.
    EXPECT_TRUE(TrackLerpSway(out, base, 1.0, 2.0, linear, target, sway));
    EXPECT_FLOAT_EQ(out[0], -0.6f);
    EXPECT_EQ(out[1], 2.0f);
    // Not held to the life: past it the sway goes on (sin 4.5π = 1).
    EXPECT_TRUE(TrackLerpSway(out, base, 3.0, 2.0, linear, target, sway));
    EXPECT_FLOAT_EQ(out[0], 1.4f);
    EXPECT_EQ(out[1], 6.0f);
}

TEST_F(EffectBubble, ABubbleIsAFourFrameSpriteRisingFourSizes) {
    mix_seed();
    RandomState128 replay = runtime.random;
    const float at[3] = {1.0f, 2.0f, 3.0f};
    SpawnBubble(runtime, at, 2.0f);
    const std::vector<CBillboard*> made = in(5, "bubble_00");
    ASSERT_EQ(made.size(), 1u);
    auto* const b = dynamic_cast<CBBSprite*>(made[0]);
    ASSERT_NE(b, nullptr);
    const float s = (0.4f + 0.200000018f * RandomFloatRange({0.0f, 1.0f}, replay)) * 2.0f;
    // Only the parity of this draw matters: it picks the side the bubble sways to first. The
    // strength is a separate draw, 0.6 to 1.0 times the scale of 2, so 1.2 to 2.0 here.
    const std::int32_t k = RandomRange(RandomRangePair{0, 2147483647}, replay);
    const float sway = (k % 2 == 0 ? -1.0f : 1.0f) *
                       (0.6f + 0.399999976f * RandomFloatRange({0.0f, 1.0f}, replay)) * 2.0f;
    // Equal states show that the spawn made just these draws: size, side, then sway strength. An
    // added or dropped draw would shift every later random value.
    EXPECT_EQ(runtime.random, replay);
    // The bubble starts at a fifth of its full size s, which is the size track's goal below.
    EXPECT_EQ(b->base.size[0], 0.2f * s);
    EXPECT_EQ(b->base.colour, 0xC8C86496u);
    EXPECT_DOUBLE_EQ(b->lifetime, 1.8);
    EXPECT_EQ(b->sprite.mode, 2);
    EXPECT_EQ(b->sprite.count, 4u);
    EXPECT_EQ(b->sprite.columns, 2u);
    EXPECT_EQ(b->sprite.frame_width, 0.5f);
    EXPECT_EQ(b->position_track.function, &TrackLerpSway);
    EXPECT_EQ(b->position_track.first[1], 2.0f + 8.0f);
    EXPECT_EQ(b->position_track.second[0], sway);
    EXPECT_EQ(b->size_track.first[0], s);
    EXPECT_EQ(b->alpha_track.function, &TrackDefault);
}

// frame = min(trunc(5 (age / 1.8)^3), 3): cells (0, 0), (0.5, 0.5), (0.5, 0.5).
TEST_F(EffectBubble, FramesRunSlowlyThenFast) {
    SpawnBubble(runtime, kOrigin, 1.0f);
    CBillboard* const b = in(5, "bubble_00").at(0);
    struct row_t {
        double age;
        float u0, v0;
    };
    for (const row_t row :
         {row_t{0.0, 0.0f, 0.0f}, row_t{1.5, 0.0f, 0.5f}, row_t{1.79, 0.5f, 0.5f}}) {
        // At age 1.5 the curve gives 5 × 0.833³ = 2.89, so frame 2: first column, second row. At
        // 1.79 it gives 4.92, which the limit brings down to frame 3, the last cell.
        at(*b, row.age);
        EXPECT_EQ(b->current.uv[0], row.u0) << row.age;
        EXPECT_EQ(b->current.uv[1], row.v0) << row.age;
    }
    // A cast to a reference throws on the wrong kind, so no null check is needed here.
    const SpriteAnimParam& sprite = dynamic_cast<CBBSprite&>(*b).sprite;
    EXPECT_EQ(SpriteFrameIndex(sprite, sprite.curve(0.0)), 0u);
    EXPECT_EQ(SpriteFrameIndex(sprite, sprite.curve(1.5 / 1.8)), 2u);
    EXPECT_EQ(SpriteFrameIndex(sprite, sprite.curve(1.0)), 3u);
}

TEST_F(EffectBubble, TheBubbleNumberMakesOneBubble) {
    EffectHandle handle = SpawnEffect(runtime, request_of(284, 2.0f));
    EXPECT_FALSE(handle);
    ASSERT_EQ(in(5, "bubble_00").size(), 1u);
    EXPECT_EQ(in(5, "bubble_00")[0]->base.position[0], 4.0f);
}

TEST_F(EffectBubble, TheSplashMakesFlashesStreaksRingsAndTwentyBubbles) {
    EffectHandle handle = SpawnEffect(runtime, request_of(287, 2.0f));
    EXPECT_FALSE(handle);
    EXPECT_EQ(in(5, "ball_02").size(), 2u);
    EXPECT_EQ(in(5, "hit1").size(), 1u);
    EXPECT_EQ(in(5, "circle_11").size(), 2u);
    const std::vector<CBillboard*> streaks = in(5, "ball_03");
    ASSERT_EQ(streaks.size(), 8u);
    for (const CBillboard* b : streaks) {
        const auto* p = dynamic_cast<const CPrimitive*>(b);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mode, 1);
        EXPECT_EQ(p->face_camera, 1);
        EXPECT_EQ(p->depth_test, 0);
        // A time below 0 is a delay: each streak starts up to 0.03 s after the spawn.
        EXPECT_LE(p->time, 0.0);
        EXPECT_GT(p->time, -0.03);
        EXPECT_EQ(p->base.colour, 0x8C6464C8u);
        EXPECT_NEAR(std::hypot(p->axis[0], p->axis[1], p->axis[2]), 1.0, 1e-6);
    }
    const std::vector<CBillboard*> bubbles = in(5, "Bubble_add");
    ASSERT_EQ(bubbles.size(), 20u);
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
        // The first ten bubbles are full size, between 0.28 and 0.42, and the last ten half that,
        // between 0.14 and 0.21. The check relies on the lookup keeping the order of spawning.
        const float f = i < 10 ? 1.0f : 0.5f;
        EXPECT_GE(bubbles[i]->base.size[0], 1.4f * 0.4f * 0.5f * f) << i;
        EXPECT_LE(bubbles[i]->base.size[0], 2.1f * 0.4f * 0.5f * f) << i;
        EXPECT_EQ(bubbles[i]->base.colour, 0xA0FFFFFFu);
        EXPECT_EQ(bubbles[i]->depth_test, 0);
        EXPECT_GT(bubbles[i]->time, -0.07);
    }
    EXPECT_EQ(in(5, "circle_11")[1]->time, -0.05);
    EXPECT_EQ(heard(u"sb002"), 1);
    EXPECT_EQ(heard(u"sb005"), 1);
}

}  // namespace effect_bubble_test
