/*
 * Checks how the random helpers turn steps of a four-word state into reals, floats and directions,
 * and how many steps each takes. The state is passed by reference and moves with the draws, so
 * tests run copies from one seed and compare end states as well as values. A real draw takes two
 * steps and a float draw one, and a change to either count would shift whatever is drawn
 * afterwards.
 */
#include <cmath>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_random.h"

using namespace tavrin::effect;

namespace effect_runtime_random_test {

// A state whose next draw is `draw`: with x = 0 the step gives w ^ (w >> 19),
// which is `draw` for w = draw ^ (draw >> 19).
RandomState128 state_drawing(std::uint32_t draw) {
    // Shifting by 19 twice moves every bit out of 32, so the same xor undoes itself. For
    // 0x80000000, w is 0x80001000, and w ^ (w >> 19) is 0x80000000 again.
    return RandomState128{0u, 0u, 0u, draw ^ (draw >> 19)};
}

// Takes the state by value, so the caller's seed stays as it was.
RandomState128 after_steps(RandomState128 state, int steps) {
    for (int i = 0; i < steps; ++i)
        XorShift128Next(state);
    return state;
}

}  // namespace effect_runtime_random_test

using namespace effect_runtime_random_test;

TEST(EffectRandom, RealRangeDrawsFromTheSmallerBoundUpToTheLarger) {
    RandomState128 state{1u, 2u, 3u, 4u};
    for (int i = 0; i < 2000; ++i) {
        const double value = RandomRealRange(3.0, 1.0, state);
        ASSERT_GE(value, 1.0);
        ASSERT_LT(value, 3.0);
    }
    RandomState128 a{1u, 2u, 3u, 4u};
    RandomState128 b{1u, 2u, 3u, 4u};
    // Bounds in falling order give the very value and end state of the sorted range, so they are
    // swapped before the draw.
    EXPECT_EQ(RandomRealRange(3.0, 1.0, a), RandomUniformReal({1.0, 3.0}, b));
    EXPECT_EQ(a, b);
}

TEST(EffectRandom, EqualBoundsGiveTheBoundWithoutADraw) {
    RandomState128 state{1u, 2u, 3u, 4u};
    EXPECT_EQ(RandomRealRange(2.0, 2.0, state), 2.0);
    EXPECT_EQ(state, (RandomState128{1u, 2u, 3u, 4u}));
}

TEST(EffectRandom, FloatRangeTakesOneDrawEvenForEqualBounds) {
    RandomState128 state{1u, 2u, 3u, 4u};
    // With both bounds 2 the value cannot show whether a draw was made; the state can.
    // RandomRealRange takes no step here, so exchanging the two functions would shift later draws.
    EXPECT_EQ(RandomFloatRange({2.0f, 2.0f}, state), 2.0f);
    EXPECT_EQ(state, after_steps({1u, 2u, 3u, 4u}, 1));
}

TEST(EffectRandom, AFloatDrawFromTheTopRoundsToOne) {
    struct draw_case_t {
        std::uint32_t draw;
        float expected;
    };
    // Floats just below 2^32 lie 256 apart. 4294967168 is halfway between the last of them and
    // 2^32 and rounds to the even one, 2^32, which gives 1; one less rounds down to 0.99999994. A
    // float range can therefore return its upper bound.
    for (const draw_case_t c : {draw_case_t{4294967168u, 1.0f}, draw_case_t{0xFFFFFFFFu, 1.0f},
                                draw_case_t{4294967167u, 0.99999994f},
                                draw_case_t{0x80000000u, 0.5f}, draw_case_t{0u, 0.0f}}) {
        RandomState128 state = state_drawing(c.draw);
        EXPECT_EQ(RandomFloatRange({0.0f, 1.0f}, state), c.expected) << c.draw;
        // The last word of a stepped state is the draw itself, which confirms that state_drawing
        // set up the intended one.
        EXPECT_EQ(state[3], c.draw);
    }
}

TEST(EffectRandom, TwoUniformRealCallsTakeFourSteps) {
    RandomState128 state{1u, 2u, 3u, 4u};
    RandomUniformReal({0.0, 1.0}, state);
    RandomUniformReal({0.0, 1.0}, state);
    EXPECT_EQ(state, after_steps({1u, 2u, 3u, 4u}, 4));
    RandomState128 unit{1u, 2u, 3u, 4u};
    RandomState128 uniform{1u, 2u, 3u, 4u};
    EXPECT_EQ(RandomUnit(unit), RandomUniformReal(g_randomUnitRange, uniform));
    EXPECT_EQ(unit, after_steps({1u, 2u, 3u, 4u}, 2));
}

TEST(EffectRandom, DirectionsComeFromTwoAngleDraws) {
    float out[3] = {};
    // Both angles at 0 point along x; the first angle alone turns that towards y, the second
    // towards z. The return value is the caller's own buffer.
    EXPECT_EQ(DirectionFromAngles(0.0f, 0.0f, out), out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    DirectionFromAngles(0.0f, 1.5707964f, out);
    EXPECT_NEAR(out[2], 1.0f, 1e-6f);
    DirectionFromAngles(1.5707964f, 0.0f, out);
    EXPECT_NEAR(out[1], 1.0f, 1e-6f);

    RandomState128 state{1u, 2u, 3u, 4u};
    RandomState128 copy = state;
    // The elevation is drawn before the azimuth. Separate statements fix that order, which C++
    // leaves open between the arguments of one call, and the exact comparison below depends on it.
    const float elevation = RandomFloatRange(g_randomUnitFloatRange, copy) * 6.2831855f;
    const float azimuth = RandomFloatRange(g_randomUnitFloatRange, copy) * 6.2831855f;
    float expected[3] = {};
    DirectionFromAngles(elevation, azimuth, expected);
    float direction[3] = {};
    EXPECT_EQ(RandomDirection(direction, state), direction);
    EXPECT_EQ(state, copy);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(direction[i], expected[i]) << i;
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                   direction[2] * direction[2]);
    EXPECT_NEAR(length, 1.0f, 1e-6f);
}

TEST(EffectRandom, EffectDrawsLeaveTheProcessWideStateUnmoved) {
    const RandomState128 global{11u, 22u, 33u, 44u};
    SetGlobalXorShift128(global);
    RandomState128 state{1u, 2u, 3u, 4u};
    float direction[3] = {};
    RandomUnit(state);
    RandomRealRange(0.0, 5.0, state);
    RandomDirection(direction, state);
    CurveFlicker(0.5, state);
    RandomFloatRange({0.0f, 1.0f}, state);
    EXPECT_EQ(GetGlobalXorShift128(), global);
    // Two steps each for the unit, the real range and the direction, one each for the flicker and
    // the float range: 8 in all.
    EXPECT_EQ(state, after_steps({1u, 2u, 3u, 4u}, 2 + 2 + 2 + 1 + 1));
}
