// The number helpers of the floor grid: rounding with ties to even, the
// reduction modulo 8 and the periodic wrap of angles.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/math/math_helpers.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    const struct {
        double x, expected;
    } cases[] = {
        {2.5, 2.0},     {3.5, 4.0},
        {-0.5, 0.0},    {-1.5, -2.0},
        {-2.5, -2.0},   {-3.5, -4.0},
        {0.49999, 0.0}, {20.4, 20.0},
        {127.5, 128.0}, {246.5, 246.0},
        {-7.2, -7.0},   {6.6, 7.0},
        {0.0, 0.0},     {4503599627370497.0, 4503599627370497.0},  // 2^52 + 1: whole already
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::round_half_even(c.x), c.expected) << c.x;
        // Only values that a float holds exactly are repeated in single precision. The cast would
        // change 0.49999 or 2^52 + 1, so the expected result would no longer belong to the number
        // tested.
        const auto xf = static_cast<float>(c.x);
        if (static_cast<double>(xf) == c.x) {
            EXPECT_EQ(tavrin::round_half_even(xf), static_cast<float>(c.expected)) << c.x;
        }
    }
    // 2^23 + 1 is whole; the steps would have moved it to 2^23 + 2.
    EXPECT_EQ(tavrin::round_half_even(8388609.0f), 8388609.0f);
    EXPECT_EQ(tavrin::round_half_even(kInf), kInf);
    EXPECT_EQ(tavrin::round_half_even(-kInf), -kInf);
    EXPECT_TRUE(std::isnan(tavrin::round_half_even(kNaN)));
}

TEST(RoundHalfEven, TheSumIsFormedInTheArgumentsPrecision) {
    // Just below one half: x + 0.5 rounds to 1 in either precision, and x is
    // no tie, so the steps give 1 (kept as the game computes it).
    EXPECT_EQ(tavrin::round_half_even(std::nextafter(0.5f, 0.0f)), 1.0f);
    // The float sum is 1 - 2^-25, halfway between 1 - 2^-24 and 1, and the tie goes to 1. Summed
    // in double it would be held exactly and stay below 1. The double case ties in the same way at
    // 1 - 2^-54.
    EXPECT_EQ(tavrin::round_half_even(std::nextafter(0.5, 0.0)), 1.0);
}

// The result is 0 to 7 even below zero: -10 + 16 = 6, where the built-in remainder gives -2. The
// last two rows are the ends of the 64-bit range: -2^63 is a multiple of 8, and 2^63 - 1 is one
// short of one.
TEST(ReduceModulo8, NegativeValuesAreRaisedByWholeEights) {
    const struct {
        std::int64_t v;
        std::int32_t expected;
    } cases[] = {
        {0, 0},
        {7, 7},
        {8, 0},
        {9, 1},
        {-1, 7},
        {-8, 0},
        {-9, 7},
        {-10, 6},
        {std::numeric_limits<std::int64_t>::min(), 0},
        {std::numeric_limits<std::int64_t>::max(), 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::reduce_modulo_8(c.v), c.expected) << c.v;
    }
}

TEST(PeriodicWrap, AnglesWrapIntoOneTurn) {
    const tavrin::periodic_t& p = tavrin::angle_period;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.period), 0x40C90FDBu);
    EXPECT_EQ(p.wrap(-0.5f), kTwoPi - 0.5f);
    EXPECT_EQ(p.wrap(7.0f), 7.0f - kTwoPi);
    // Positive infinity gives the period itself, unlike finite angles, where a whole turn comes
    // back as 0.
    EXPECT_EQ(p.wrap(kInf), kTwoPi);
    EXPECT_EQ(p.wrap(-kInf), 0.0f);
    EXPECT_EQ(p.wrap(1.0f), 1.0f);
    EXPECT_EQ(p.wrap(kTwoPi), 0.0f);
    EXPECT_EQ(p.wrap(-kTwoPi), 0.0f);
    EXPECT_TRUE(std::isnan(p.wrap(kNaN)));
    // Fifteen turns still leave this negative, so sixteen are added: -100.25 + 100.531 is about
    // 0.281. The tolerance covers the gap between the float period and the true 2 pi.
    const float r = p.wrap(-100.25f);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, kTwoPi);
    EXPECT_NEAR(r, -100.25 + 16 * 6.283185307179586, 1e-4);
}

TEST(PeriodicWrap, PeriodsOfNoLengthNaNOrNoEnd) {
    // A period of zero or less gives 0 even for an infinite x, while an infinite or NaN period
    // gives NaN. A NaN x stays NaN even where the period alone would give 0.
    for (const float x : {0.0f, -3.0f, 5.0f, kInf}) {
        EXPECT_EQ((tavrin::periodic_t{0.0f}.wrap(x)), 0.0f) << x;
        EXPECT_EQ((tavrin::periodic_t{-1.0f}.wrap(x)), 0.0f) << x;
        EXPECT_TRUE(std::isnan(tavrin::periodic_t{kInf}.wrap(x))) << x;
        EXPECT_TRUE(std::isnan(tavrin::periodic_t{kNaN}.wrap(x))) << x;
    }
    EXPECT_TRUE(std::isnan(tavrin::periodic_t{0.0f}.wrap(kNaN)));
    EXPECT_EQ((tavrin::periodic_t{10.0f}.wrap(25.0f)), 5.0f);
}

}  // namespace
