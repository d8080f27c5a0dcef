// The ring stacks' curves at the points their shapes turn, and the flat
// spiral track.

#include <cmath>

#include <gtest/gtest.h>

#include "effect/catalogue/poison/downer.h"
#include "effect/runtime/curves.h"

using namespace tavrin::effect;

namespace effect_curves_test {

struct curve_case_t {
    const char* name;
    float (*curve)(double);
    double t;
    float expected;
};

const curve_case_t kCases[] = {
    {"CurveHoldFall60", CurveHoldFall60, 0.0, 1.0f},
    {"CurveHoldFall60", CurveHoldFall60, 0.1, 1.0f},
    {"CurveHoldFall60", CurveHoldFall60, 0.4, 0.5f},
    {"CurveHoldFall60", CurveHoldFall60, 0.6, 0.0f},
    {"CurveHoldFall60", CurveHoldFall60, 1.0, 0.0f},
    {"CurveLateRamp65", CurveLateRamp65, 0.5, 0.0f},
    {"CurveLateRamp65", CurveLateRamp65, 0.825, 0.5f},
    {"CurveLateRamp65", CurveLateRamp65, 1.0, 1.0f},
    {"CurveLateRamp30", CurveLateRamp30, 0.2, 0.0f},
    {"CurveLateRamp30", CurveLateRamp30, 0.65, 0.5f},
    {"CurveLateRamp30", CurveLateRamp30, 1.0, 1.0f},
    {"CurvePulseSettle", CurvePulseSettle, 0.1, 0.0f},
    {"CurvePulseSettle", CurvePulseSettle, 0.4, 1.0f},
    {"CurvePulseSettle", CurvePulseSettle, 0.7, static_cast<float>(std::sin(0.7853981633974483))},
    {"CurvePulseSettle", CurvePulseSettle, 0.9, 1.0f},
};

TEST(EffectCurves, EachCurveGivesItsValueWhereItsShapeTurns) {
    for (const curve_case_t& c : kCases)
        EXPECT_NEAR(c.curve(c.t), c.expected, 2e-7f) << c.name << " at " << c.t;
}

// The pulse's divisors are the double differences, so its sine reaches
// exactly the value of those divisors at 0.4.
TEST(EffectCurves, PulseSettleUsesTheDoubleDifferencesAsDivisors) {
    const double t = 0.3;
    EXPECT_EQ(CurvePulseSettle(t),
              static_cast<float>(std::sin((t - 0.2) / (0.6 - 0.2) * 3.1415927410125732)));
    EXPECT_EQ(CurvePulseSettle(0.65),
              static_cast<float>(std::sin((0.65 - 0.6) / (0.8 - 0.6) * 1.5707963705062866)));
}

// The flat spiral: at its curve's 1 the point sits at the radius and the
// start angle plus the turn; at 0 on the base; y never changes.
TEST(EffectCurves, FlatSpiralWindsInOnTheGround) {
    const float base[3] = {1.0f, 2.0f, 3.0f};
    const float block[3] = {4.0f, 0.5f, 6.2831855f};
    float out[3];
    ASSERT_TRUE(TrackFlatSpiral(out, base, 0.1, 1.0, curve_t(CurveHoldFall60), block, nullptr));
    const float alpha = 0.5f + 6.2831855f;
    EXPECT_FLOAT_EQ(out[0], 1.0f + 4.0f * static_cast<float>(std::sin(double{alpha})));
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_FLOAT_EQ(out[2], 3.0f + 4.0f * static_cast<float>(std::cos(double{alpha})));
    ASSERT_TRUE(TrackFlatSpiral(out, base, 0.8, 1.0, curve_t(CurveHoldFall60), block, nullptr));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 3.0f);
}

}  // namespace effect_curves_test
