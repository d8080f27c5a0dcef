/*
 * Checks the random range helpers by setting a generator to a known state, drawing once and
 * comparing both the value and the state left behind. Two kinds of generator are involved: a
 * 32-bit xorshift behind the double ranges and RandomFloatRangeWith, and a 128-bit xorshift behind
 * RandomFloatRange and RandomUniformReal. Each has a shared instance as well as forms that take
 * the caller's own state. The number of steps taken matters as much as the result, since one extra
 * draw would shift all later values of a sequence.
 */
#include "base/math/random_range.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Restores the shared generator after a test that sets it.
class GeneratorScope {
public:
    // An instance has to be created before the test sets the state, or it would save the test's
    // own value. The destructor also runs when a failed ASSERT leaves the test early.
    GeneratorScope() : saved_(tavrin::random_range_generator().state()) {}
    ~GeneratorScope() { tavrin::random_range_generator().set_state(saved_); }

private:
    std::uint32_t saved_;
};

}  // namespace

TEST(RandomDoubleRange, ReversedBoundsDrawBetweenThem) {
    GeneratorScope scope;
    tavrin::random_range_generator().set_state(12345);
    for (int i = 0; i < 2000; ++i) {
        const double r = tavrin::random_double_range(5.0, 2.0);
        // With the bounds reversed, the smaller one can still be returned and the larger one
        // cannot.
        ASSERT_GE(r, 2.0);
        ASSERT_LT(r, 5.0);
    }
}

TEST(RandomDoubleRange, EqualBoundsReturnTheBoundWithoutADraw) {
    GeneratorScope scope;
    tavrin::random_range_generator().set_state(777);
    EXPECT_EQ(tavrin::random_double_range(3.0, 3.0), 3.0);
    EXPECT_EQ(tavrin::random_range_generator().state(), 777u);
}

TEST(RandomDoubleRange, UsesTwoOutputsOfTheSharedState) {
    GeneratorScope scope;
    tavrin::random_range_generator().set_state(1);
    // From state 1: outputs 270369 >> 1 and 67634689 >> 1.
    const double p = 270369u >> 1;
    // The first output is the low half and the second the high half of a 62-bit number, hence the
    // factor 2^31 and the divisor 2^62. The state keeps the full second output, not the halved
    // one.
    const double q = 67634689u >> 1;
    const double r = (p + q * 2147483648.0) / 4611686018427387904.0;
    EXPECT_DOUBLE_EQ(tavrin::random_double_range(10.0, 20.0), 10.0 + r * 10.0);
    EXPECT_EQ(tavrin::random_range_generator().state(), 67634689u);
}

TEST(RandomDoubleRange, AGeneratorOfItsOwnLeavesTheDefaultAlone) {
    GeneratorScope scope;
    tavrin::random_range_generator().set_state(99);
    tavrin::Xorshift::xorshift_t<32> own(1);
    // A second generator with the same seed is needed because own has already advanced by the time
    // the default one is set.
    tavrin::Xorshift::xorshift_t<32> same(1);
    const double a = tavrin::random_double_range(own, 10.0, 20.0);
    EXPECT_EQ(own.state(), 67634689u);
    EXPECT_EQ(tavrin::random_range_generator().state(), 99u);
    // The default form is the same draw from the default generator.
    tavrin::random_range_generator() = same;
    EXPECT_EQ(tavrin::random_double_range(10.0, 20.0), a);
}

TEST(RandomFloatRangeWith, StateOneBecomes270369AfterOneCall) {
    std::uint32_t state = 1;
    const float r = RandomFloatRangeWith({0.0f, 1.0f}, &state);
    // Worked through: 1 ^ (1 << 13) = 8193, the shift right by 17 adds nothing, and 8193 ^ (8193
    // << 5) = 270369.
    EXPECT_EQ(state, 270369u);
    EXPECT_FLOAT_EQ(r, static_cast<float>((270369u >> 1) / 2147483648.0));
}

TEST(RandomFloatRangeWith, NeverReachesTheUpperBound) {
    // A state whose next output is 2^31 - 1 rounds to 1.0 in float; the
    // result must still stay below the bound.
    std::uint32_t state = 0;
    for (std::uint32_t s = 1; s != 0 && state == 0; ++s) {
        std::uint32_t x = s;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Floats just below 2^31 are 128 apart, so from 2^31 - 64 upwards a value rounds to 2^31
        // and the quotient to 1.0. The search stops at the first state that leads there, or when s
        // wraps to 0.
        if ((x >> 1) >= 0x7FFFFFC0u)
            state = s;
    }
    ASSERT_NE(state, 0u);
    const float r = RandomFloatRangeWith({0.0f, 1.0f}, &state);
    EXPECT_LT(r, 1.0f);
}

// A state whose next xorshift128 draw is `draw`: with x = 0 the step gives
// w ^ (w >> 19), which is `draw` for w = draw ^ (draw >> 19).
RandomState128 StateDrawing(std::uint32_t draw) {
    // The inverse is this simple because shifting by 19 twice clears all 32 bits, so w >> 19
    // equals draw >> 19 and the two cancel.
    return RandomState128{0u, 0u, 0u, draw ^ (draw >> 19)};
}

struct FloatRangeCase {
    std::uint32_t draw;
    float low, high, expected;
};

// The draw divided by 2^32 is the fraction u: 0x40000000 is 0.25, so -4 + 0.25 * 8 = -2 and 5 +
// 0.25 * (1 - 5) = 4. In the last row the draw rounds down to 2^32 - 256, which gives 1 - 2^-24.
const FloatRangeCase kFloatRangeCases[] = {
    {0u, 1.0f, 3.0f, 1.0f},
    {0x80000000u, 1.0f, 3.0f, 2.0f},
    {0x40000000u, -4.0f, 4.0f, -2.0f},
    // The bounds keep their order: the draw goes down from 5.
    {0x40000000u, 5.0f, 1.0f, 4.0f},
    // From 4294967168 up the draw rounds to 2^32 in float: u = 1 gives the
    // upper bound itself.
    {4294967168u, 1.0f, 3.0f, 3.0f},
    {0xFFFFFFFFu, -1.0f, 0.0f, 0.0f},
    {4294967167u, 0.0f, 1.0f, 0.99999994f},
};

TEST(RandomFloatRange, ScalesOneDrawOfTheCallersStateByTwoToTheMinus32) {
    const RandomState128 global{5u, 6u, 7u, 8u};
    SetGlobalXorShift128(global);
    for (const FloatRangeCase& k : kFloatRangeCases) {
        RandomState128 state = StateDrawing(k.draw);
        RandomState128 stepped = state;
        // Confirms that the prepared state really yields the draw, and advances the copy that
        // serves as the expected end state.
        ASSERT_EQ(XorShift128Next(stepped), k.draw);
        EXPECT_EQ(RandomFloatRange({k.low, k.high}, state), k.expected) << k.draw;
        EXPECT_EQ(state, stepped) << "exactly one step of the handed state";
    }
    EXPECT_EQ(GetGlobalXorShift128(), global);
}

TEST(RandomFloatRange, TheProcessWideFormTakesOneStepOfTheGlobalStateByTheSameRule) {
    const RandomState128 saved = GetGlobalXorShift128();
    for (const FloatRangeCase& k : kFloatRangeCases) {
        RandomState128 stepped = StateDrawing(k.draw);
        XorShift128Next(stepped);
        SetGlobalXorShift128(StateDrawing(k.draw));
        EXPECT_EQ(RandomFloatRange({k.low, k.high}), k.expected) << k.draw;
        EXPECT_EQ(GetGlobalXorShift128(), stepped) << k.draw;
    }
    SetGlobalXorShift128(saved);
}

// Unlike random_double_range, this form has no shortcut for equal bounds, so the sequence advances
// whatever the range is.
TEST(RandomFloatRange, EqualBoundsStillTakeTheirDraw) {
    RandomState128 state{1u, 2u, 3u, 4u};
    RandomState128 stepped = state;
    XorShift128Next(stepped);
    EXPECT_EQ(RandomFloatRange({2.0f, 2.0f}, state), 2.0f);
    EXPECT_EQ(state, stepped);
}

TEST(RandomUniformReal, JoinsTwoDrawsOfTheCallersStateLowWordFirst) {
    const RandomState128 global{5u, 6u, 7u, 8u};
    SetGlobalXorShift128(global);
    RandomState128 state{1u, 2u, 3u, 4u};
    RandomState128 stepped = state;
    const std::uint32_t d1 = XorShift128Next(stepped);
    const std::uint32_t d2 = XorShift128Next(stepped);
    // The first draw fills the low 32 bits and the second the high ones, and 2^64 scales the sum
    // to a fraction. The 8.0 below is the width from -2 to 6.
    const double u =
        (static_cast<double>(d1) + static_cast<double>(d2) * 4294967296.0) / 18446744073709551616.0;
    EXPECT_EQ(RandomUniformReal({-2.0, 6.0}, state), -2.0 + 8.0 * u);
    EXPECT_EQ(state, stepped) << "exactly two steps of the handed state";
    EXPECT_EQ(GetGlobalXorShift128(), global);
}

TEST(RandomUniformReal, EqualBoundsGiveTheBoundAfterTwoDraws) {
    RandomState128 state{9u, 8u, 7u, 6u};
    RandomState128 stepped = state;
    XorShift128Next(stepped);
    XorShift128Next(stepped);
    EXPECT_EQ(RandomUniformReal({2.5, 2.5}, state), 2.5);
    EXPECT_EQ(state, stepped);
}

TEST(RandomUniformReal, TwoTopDrawsRoundUpToTheUpperBound) {
    // x = 0 makes the first draw w ^ (w >> 19) = 0xFFFFFFFF; y is chosen so
    // that the second is all ones as well: the sum rounds to 2^64, u = 1.
    RandomState128 state{0u, 0xF8FF1FE0u, 0u, 0xFFFFE000u};
    EXPECT_EQ(RandomUniformReal({0.0, 1.0}, state), 1.0);
    // A step moves the words down by one and stores the new draw last, so the two draws end up in
    // the last two words.
    EXPECT_EQ(state[2], 0xFFFFFFFFu);
    EXPECT_EQ(state[3], 0xFFFFFFFFu);
}

TEST(Remap, MapsLinearlyWithoutClamping) {
    struct Case {
        float value, a, b, c, d, expected;
    };
    // Values outside the source range carry on along the line: 25 gives 150 and 5 gives -50. A
    // source range of no width gives the end of the target, here 100, instead of dividing by zero.
    const Case cases[] = {
        {15, 10, 20, 0, 100, 50}, {25, 10, 20, 0, 100, 150}, {15, 10, 10, 0, 100, 100},
        {5, 10, 20, 0, 100, -50}, {15, 10, 20, 7, 7, 7},     {12, 10, 20, 100, 0, 80},
    };
    for (const Case& k : cases) {
        EXPECT_FLOAT_EQ(tavrin::remap(k.value, k.a, k.b, k.c, k.d), k.expected)
            << k.value << " from [" << k.a << ", " << k.b << "] onto [" << k.c << ", " << k.d
            << "]";
    }
}
