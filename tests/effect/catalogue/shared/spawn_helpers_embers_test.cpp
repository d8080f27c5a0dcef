// The ember spark and the windowed ramps of the bombs' rings.

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "effect/catalogue/shared/ramp_curves.h"
#include "effect/catalogue/shared/spawn_fixture.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace spawn_embers_test {

class SpawnEmbers : public spawn_testing::spawn_test {};

struct ramp_case_t {
    double t;
    float delayed;  // CurveDelayedRamp
    float sqrt;     // CurveSqrtRamp
};

// Worked out from the curves' definitions: the delayed ramp is 0 up to 0.2
// and reaches 1 at 0.5; the square-root ramp reaches 1 at 0.2.
constexpr ramp_case_t kRampCases[] = {
    {-0.5, 0.0f, 1.0f},  // before the start: the root of a negative is kept off below
    {0.0, 0.0f, 0.0f},  {0.05, 0.0f, 0.5f}, {0.1, 0.0f, 0.70710677f}, {0.19999, 0.0f, 0.99997497f},
    {0.2, 0.0f, 1.0f},  {0.35, 0.5f, 1.0f}, {0.5, 1.0f, 1.0f},        {0.8, 1.0f, 1.0f},
    {1.0, 1.0f, 1.0f},  {2.0, 1.0f, 1.0f},
};

}  // namespace spawn_embers_test

using namespace spawn_embers_test;

TEST(RampCurves, DelayedRampRunsBetweenOneAndFiveTenths) {
    for (const ramp_case_t& c : kRampCases)
        EXPECT_FLOAT_EQ(CurveDelayedRamp(c.t), c.delayed) << "t " << c.t;
    // In between it is linear: 0.2 + 0.3 × 0.25 is a quarter of the way.
    EXPECT_FLOAT_EQ(CurveDelayedRamp(0.275), 0.25f);
    EXPECT_FLOAT_EQ(CurveDelayedRamp(0.44), 0.8f);
}

TEST(RampCurves, SqrtRampReachesOneAtAFifth) {
    for (const ramp_case_t& c : kRampCases) {
        if (c.t < 0.0)
            continue;
        EXPECT_FLOAT_EQ(CurveSqrtRamp(c.t), c.sqrt) << "t " << c.t;
    }
    // One function under two names: tracks holding either are the same.
    EXPECT_EQ(curve_t(CurveSqrtRamp), curve_t(CurveRoot2Fifth));
}

TEST(RampCurves, ANaNTimeGivesTheEndOfTheRamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CurveDelayedRamp(nan), 1.0f);
    EXPECT_EQ(CurveSqrtRamp(nan), 1.0f);
}

// The draws in their order, and every value of one ember.
TEST_F(SpawnEmbers, EmberDrawsInItsListedOrder) {
    mix_seed();
    RandomState128 r = runtime.random;
    const std::pair<float, float> unit{0.0f, 1.0f};
    const float s = 3.0f;
    const double L = 0.7;
    const float half = (0.4f + 0.2f * RandomFloatRange(unit, r)) * s;
    const float rotation = 6.2831855f * RandomFloatRange(unit, r);
    const float b = 6.2831855f * RandomFloatRange(unit, r);
    const float k = 5.0f * RandomFloatRange(unit, r);
    const float hx = k * std::cos(b) * s;
    const float hz = k * std::sin(b) * s;
    const float g = -1.3f - 0.3f * RandomFloatRange(unit, r);
    const float rise = (5.0f + 3.0f * RandomFloatRange(unit, r)) * s;
    const float Lf = 0.7f;
    const float position[3] = {1.0f, 2.0f, -3.0f};

    CBillboard* e = SpawnEmberSpark(runtime, position, 0xC8C85032u, L, s, 0.0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(runtime.random, r);
    EXPECT_EQ(texture_key(*e), "ball_02");
    EXPECT_EQ(e->category, 5);
    EXPECT_EQ(e->lifetime, L);
    EXPECT_EQ(e->time, 0.0);
    EXPECT_EQ(e->depth_test, 0);
    EXPECT_EQ(e->base.position[0], 1.0f);
    EXPECT_EQ(e->base.position[1], 2.0f);
    EXPECT_EQ(e->base.position[2], -3.0f);
    EXPECT_EQ(e->base.size[0], half);
    EXPECT_EQ(e->base.size[1], half);
    EXPECT_EQ(e->base.rotation, rotation);
    EXPECT_EQ(e->base.colour, 0xC8C85032u);
    EXPECT_EQ(e->base.pivot[0], 0.0f);
    EXPECT_EQ(e->base.uv[2], 1.0f);

    EXPECT_EQ(e->position_track.function, &TrackBallistic);
    EXPECT_EQ(e->position_track.first[0], hx / Lf);
    EXPECT_EQ(e->position_track.first[1], s / Lf);
    EXPECT_EQ(e->position_track.first[2], hz / Lf);
    EXPECT_EQ(e->position_track.second[0], g * hx / (Lf * Lf));
    EXPECT_EQ(e->position_track.second[1], rise / (Lf * Lf));
    EXPECT_EQ(e->position_track.second[2], g * hz / (Lf * Lf));
    EXPECT_EQ(e->size_track.function, &TrackLerp2);
    EXPECT_EQ(e->size_track.first[0], 2.4f * half);
    EXPECT_EQ(e->size_track.first[1], 2.4f * half);
    EXPECT_EQ(e->alpha_track.function, &TrackFadeInHoldOut);
    EXPECT_EQ(e->alpha_track.first[0], 0.2f);
    EXPECT_EQ(e->alpha_track.second[0], 0.6f);
}

// Over its life an ember rises 3.5 to 5 sizes and ends 0.2 to 0.35 of its
// launch reach out, which is at most 5 sizes.
TEST_F(SpawnEmbers, EmberRisesAndIsDrawnBackWithinItsBounds) {
    mix_seed();
    for (int i = 0; i < 200; ++i) {
        CBillboard* e = SpawnEmberSpark(runtime, kOrigin, 0xC8C85032u, 0.7, 2.0f, 0.0);
        ASSERT_NE(e, nullptr);
        float end[3];
        EvaluateTrack(end, e->base.position, 0.7, e->position_track, 0.7);
        EXPECT_GE(end[1], 7.0f - 1e-4f);
        EXPECT_LE(end[1], 10.0f + 1e-4f);
        const float reach =
            std::hypot(e->position_track.first[0], e->position_track.first[2]) * 0.7f;
        EXPECT_LE(reach, 10.0f + 1e-4f);
        if (reach > 1e-3f) {
            const float ratio = std::hypot(end[0], end[2]) / reach;
            EXPECT_GE(ratio, 0.2f - 1e-4f);
            EXPECT_LE(ratio, 0.35f + 1e-4f);
        }
        EXPECT_GE(e->base.size[0], 0.8f);
        EXPECT_LE(e->base.size[0], 1.2f);
    }
}

// The start age is the billboard's first age: negative holds it back.
TEST_F(SpawnEmbers, EmberStartsAtItsStartAge) {
    CBillboard* e = SpawnEmberSpark(runtime, kOrigin, 0xC8C85032u, 0.7, 1.0f, -0.25);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->time, -0.25);
}
