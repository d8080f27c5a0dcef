/*
 * Checks curves that take their input as a double and give a float. Plain curves are compared with
 * a table of expected values, while the flicker curves also draw from a random state passed by
 * reference, so their results are predicted by stepping a copy of that state. The last test holds
 * both kinds in one callable type and checks calls, emptiness and equality.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "effect/aliases.h"
#include "effect/runtime/curves.h"

using namespace tavrin::effect;

namespace {

struct curve_case_t {
    const char* name;
    curve_t::plain_t curve;
    double t;
    float expected;
};

// The values of the curves at chosen points, worked out from their
// formulas with the single-precision π constants.
const curve_case_t kCurveCases[] = {
    {"CurveLinear", CurveLinear, 0.25, 0.25f},
    {"CurveLinear past 1", CurveLinear, 1.5, 1.5f},
    {"CurveSin90", CurveSin90, 1.0, 1.0f},
    {"CurveSin90 half", CurveSin90, 1.0 / 3.0, 0.5f},
    {"CurveSin180 half", CurveSin180, 0.5, 1.0f},
    // sin of the single-precision π is not 0.
    {"CurveSin180 end", CurveSin180, 1.0, -8.742278e-08f},
    {"CurveAbsSin180 end", CurveAbsSin180, 1.0, 8.742278e-08f},
    {"CurveAbsSin360 quarter", CurveAbsSin360, 0.75, 1.0f},
    {"CurveAbsSin720 eighth", CurveAbsSin720, 0.125, 1.0f},
    {"CurveRoot2", CurveRoot2, 0.25, 0.5f},
    {"CurveRoot4", CurveRoot4, 0.0625, 0.5f},
    {"CurveRoot8", CurveRoot8, 0.5, 0.9170040f},
    {"CurveRoot16", CurveRoot16, 1.0 / 65536.0, 0.5f},
    {"CurvePow2", CurvePow2, 0.5, 0.25f},
    {"CurvePow3", CurvePow3, 0.5, 0.125f},
    {"CurvePow3 past 1", CurvePow3, 2.0, 8.0f},
    {"CurveOne", CurveOne, 0.3, 1.0f},
};

}  // namespace

TEST(EffectCurves, GiveTheirFormulasInSinglePrecision) {
    for (const curve_case_t& c : kCurveCases) {
        const float value = c.curve(c.t);
        // An absolute bound of 1e-6 would accept 0 or the wrong sign for -8.742278e-08, so tiny
        // expectations are compared in units of the last place instead.
        if (std::fabs(c.expected) < 1e-6f)
            EXPECT_FLOAT_EQ(value, c.expected) << c.name;
        else
            EXPECT_NEAR(value, c.expected, 1e-6f) << c.name;
    }
    // 0.9170040 to seven places: the float next above the literal 0.917004f.
    EXPECT_EQ(CurveRoot8(0.5), 0.91700405f);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%.7f", static_cast<double>(CurveRoot8(0.5)));
    EXPECT_STREQ(text, "0.9170040");
}

TEST(EffectCurves, FlickerTakesOneStepAndGivesZeroOnAnOddDraw) {
    RandomState128 state{1u, 2u, 3u, 4u};
    for (int i = 0; i < 16; ++i) {
        RandomState128 stepped = state;
        // The copy is stepped first, so the draw CurveFlicker is about to make is known: bit 0 set
        // gives 0, otherwise the input comes back.
        const std::uint32_t draw = XorShift128Next(stepped);
        const float value = CurveFlicker(0.75, state);
        EXPECT_EQ(value, (draw & 1u) != 0 ? 0.0f : 0.75f) << "draw " << i;
        EXPECT_EQ(state, stepped) << "exactly one step, draw " << i;
    }
    RandomState128 a{9u, 8u, 7u, 6u};
    RandomState128 b = a;
    EXPECT_EQ(CurveRandomBlink(0.5, a), CurveFlicker(0.5, b));
    EXPECT_EQ(a, b);
}

TEST(EffectCurves, AHeldCurveCallsItsFunctionOrDrawsFromItsState) {
    RandomState128 state{1u, 2u, 3u, 4u};
    const curve_t plain(CurveRoot2);
    const curve_t flicker(CurveFlicker, state);
    const curve_t none;
    EXPECT_TRUE(plain);
    EXPECT_TRUE(flicker);
    EXPECT_FALSE(none);
    // A null function makes the holder as empty as a default-made one.
    EXPECT_FALSE(curve_t(static_cast<curve_t::plain_t>(nullptr)));
    EXPECT_EQ(plain(0.25), 0.5f);
    // An empty holder returns its argument, so it acts as a linear curve.
    EXPECT_EQ(none(0.25), 0.25f);

    // Copied before the call, because the held curve moves `state` itself and a later copy would
    // predict the following draw.
    RandomState128 expected_state = state;
    const float expected = CurveFlicker(0.5, expected_state);
    EXPECT_EQ(flicker(0.5), expected);
    EXPECT_EQ(state, expected_state);
    EXPECT_EQ(plain, curve_t(CurveRoot2));
    EXPECT_NE(plain, curve_t(CurveRoot4));
}
