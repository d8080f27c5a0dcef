/*
 * Checks the functions that animate an effect's value: from a base value, an age and a life in
 * seconds, a curve or phase argument and two parameter blocks, they write the value at that moment
 * and return a bool. Tests that think in fractions of the life go through run, which turns the
 * fraction into an age; the rate and ballistic tests pass ages in seconds directly. No runtime or
 * device is needed, and the tests share no mutable state, so they can run in any order. Later
 * tests cover the curve and phase accessors, a track evaluated on its own, and the aliases and
 * name lookups.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/aliases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;

namespace effect_tracks_test {

// One call of a track function with four-float blocks (wide enough for any
// value), the life 2 s.
struct call_t {
    std::array<float, 4> out{};
    bool result = false;
};

// Here t is a fraction of the life, not a time: the function receives t * life, so t 0.25 with the
// default life arrives as an age of 0.5 s. Values of t above 1 are allowed and stand for a track
// still evaluated after its lifetime.
call_t run(TrackFunction f, const std::array<float, 4>& base, double t,
           const std::array<float, 4>& p, const std::array<float, 4>& q,
           track_argument_t argument = curve_t(CurveLinear), double life = 2.0) {
    call_t call;
    // A marker no case expects as a result. A component that still holds it afterwards was not
    // written, which is how the tests prove that a narrow track stays within its own width.
    call.out.fill(-999.0f);
    // p and q always point at four floats, so a track that reads fewer sees its own values first
    // and zeros in whatever the caller left out.
    call.result = f(call.out.data(), base.data(), t * life, life, argument, p.data(), q.data());
    return call;
}

struct lerp_case_t {
    const char* name;
    TrackFunction function;
    // Number of components the function writes, from 1 to 4; also the index of the first one it
    // must leave alone when below 4.
    int width;
    // Passed as q. Zeros where the track needs no second block.
    std::array<float, 4> second;
};

}  // namespace effect_tracks_test

using namespace effect_tracks_test;

// The second block must not disturb the end points. The until track gets an arrival fraction of 1
// so that it arrives exactly at the end of the life, and the parabola gets non-zero values that
// have to vanish at both ends. Comparison is exact, so a formula that only comes close to the
// target at t 1 fails.
TEST(EffectTracks, EveryLerpTrackGivesTheBaseAtZeroAndTheTargetAtOne) {
    const std::array<float, 4> b{2.0f, -4.0f, 0.5f, 8.0f};
    const std::array<float, 4> p{10.0f, 6.0f, -1.5f, 0.25f};
    const std::vector<lerp_case_t> cases{
        {"TrackLerpScalar", TrackLerpScalar, 1, {}},
        {"TrackLerpScalarUntil", TrackLerpScalarUntil, 1, {1.0f}},
        {"TrackLerp2", TrackLerp2, 2, {}},
        {"TrackLerp3", TrackLerp3, 3, {}},
        {"TrackLerpColor", TrackLerpColor, 4, {}},
        {"TrackLerpRect", TrackLerpRect, 4, {}},
        {"TrackParabolaLerp", TrackParabolaLerp, 3, {1.5f, -2.0f, 4.0f}},
    };
    for (const lerp_case_t& c : cases) {
        const call_t at0 = run(c.function, b, 0.0, p, c.second);
        const call_t at1 = run(c.function, b, 1.0, p, c.second);
        EXPECT_TRUE(at0.result && at1.result) << c.name;
        for (int i = 0; i < c.width; ++i) {
            EXPECT_EQ(at0.out[i], b[i]) << c.name << " component " << i;
            EXPECT_EQ(at1.out[i], p[i]) << c.name << " component " << i;
        }
        // For a width below 4 this looks at the first component past the value. A four-wide track
        // has no such component, so the index falls back to 3 and merely repeats the base check
        // instead of reading outside the array.
        EXPECT_EQ(at0.out[c.width < 4 ? c.width : 3], c.width < 4 ? -999.0f : b[3])
            << c.name << " writes only its width";
    }
}

// The second block holds two unrelated numbers: the split as a fraction of the life, then one
// final value shared by both components. The first stage runs from b to p, the second from p to
// that value.
TEST(EffectTracks, TheTwoStageTrackReachesTheFirstTargetAtTheSplitAndThenTheFinalValue) {
    const std::array<float, 4> b{0.0f, 0.0f};
    const std::array<float, 4> p{4.0f, 8.0f};
    const std::array<float, 4> q{0.25f, 16.0f};  // split at a quarter, final 16
    // 0.125 / 0.25 = 0.5, and half way from 0 to 8 is 4.
    EXPECT_EQ(run(TrackLerp2TwoStage, b, 0.125, p, q).out[1], 4.0f) << "half the first stage";
    EXPECT_EQ(run(TrackLerp2TwoStage, b, 0.25, p, q).out[0], 4.0f) << "at the split";
    // The second stage has its own progress: (0.625 - 0.25) / 0.75 = 0.5, so x is 4 + (16 - 4) *
    // 0.5 = 10.
    EXPECT_EQ(run(TrackLerp2TwoStage, b, 0.625, p, q).out[0], 10.0f) << "half the second";
    const call_t end = run(TrackLerp2TwoStage, b, 1.0, p, q);
    EXPECT_EQ(end.out[0], 16.0f);
    EXPECT_EQ(end.out[1], 16.0f);
    // Mended: the split at the whole life, past the lifetime: the final value.
    const call_t past = run(TrackLerp2TwoStage, b, 1.5, p, {1.0f, 16.0f});
    EXPECT_EQ(past.out[0], 16.0f);
    EXPECT_EQ(past.out[1], 16.0f);
}

TEST(EffectTracks, TheFadeEnvelopeRisesHoldsAndFalls) {
    const std::array<float, 4> b{0.8f};
    // rise is the fraction where the rise ends and fall the one where the fall starts; they travel
    // in separate blocks, each in its first component. The base is the held level.
    const auto level = [&](double t, float rise, float fall) {
        return run(TrackFadeInHoldOut, b, t, {rise}, {fall}).out[0];
    };
    EXPECT_FLOAT_EQ(level(0.1, 0.2f, 0.6f), 0.4f) << "half the rise";
    EXPECT_FLOAT_EQ(level(0.4, 0.2f, 0.6f), 0.8f) << "held";
    // The fall reaches zero at the end of the life: (1 - 0.8) / (1 - 0.6) = 0.5, and half of 0.8
    // is 0.4.
    EXPECT_NEAR(level(0.8, 0.2f, 0.6f), 0.4f, 1e-6f) << "half the fall";
    EXPECT_EQ(level(0.0, 0.0f, 0.6f), 0.8f) << "rise end 0 starts held";
    for (const double t : {0.0, 0.5, 0.99}) {
        EXPECT_EQ(level(t, 0.0f, 1.0f), 0.8f) << "fall start 1 never falls in the life, t " << t;
    }
    // Mended: fall start 1 past the lifetime (a running track) divided by
    // zero; its level is 0.
    EXPECT_EQ(level(1.0, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(level(1.5, 0.0f, 1.0f), 0.0f);
}

TEST(EffectTracks, TheUntilTrackArrivesAtItsFractionAndAnArrivalOfZeroIsAtTheTarget) {
    const std::array<float, 4> b{1.0f};
    const std::array<float, 4> p{5.0f};
    // Progress is measured against the arrival fraction: 0.25 / 0.5 = 0.5, giving 1 + (5 - 1) *
    // 0.5 = 3.
    EXPECT_EQ(run(TrackLerpScalarUntil, b, 0.25, p, {0.5f}).out[0], 3.0f);
    EXPECT_EQ(run(TrackLerpScalarUntil, b, 0.5, p, {0.5f}).out[0], 5.0f);
    EXPECT_EQ(run(TrackLerpScalarUntil, b, 0.9, p, {0.5f}).out[0], 5.0f) << "holds";
    // Mended: an arrival fraction of 0 (0/0) or below: at the target.
    for (const float f : {0.0f, -0.5f}) {
        for (const double t : {0.0, 0.5}) {
            const call_t c = run(TrackLerpScalarUntil, b, t, p, {f});
            EXPECT_EQ(c.out[0], 5.0f) << "f " << f << " t " << t;
        }
    }
}

TEST(EffectTracks, TheWithinTracksArriveAtTheirFractionAndHoldTheTarget) {
    const std::array<float, 4> b{1.0f, -2.0f};
    const std::array<float, 4> p{7.0f, 4.0f};
    // Expected values for one moment; t and fraction are both relative to the life. The scalar
    // track is checked against x alone.
    struct within_case_t {
        double t;
        float fraction;
        float x;  // the first component; the second moves alike
        float y;
    };
    // Fraction 0.6 of a 2 s life: arrival at 1.2 s, held for the last 40 %.
    const std::vector<within_case_t> cases{
        {0.0, 0.6f, 1.0f, -2.0f},   {0.3, 0.6f, 4.0f, 1.0f},  {0.6, 0.6f, 7.0f, 4.0f},
        {0.8, 0.6f, 7.0f, 4.0f},    {1.0, 0.6f, 7.0f, 4.0f},  {1.5, 0.6f, 7.0f, 4.0f},
        {0.225, 0.45f, 4.0f, 1.0f}, {0.5, 0.45f, 7.0f, 4.0f},
    };
    // For t 0.3 and fraction 0.6 the progress is 0.5, so x is 1 + 6 * 0.5 = 4 and y is -2 + 6 *
    // 0.5 = 1. The rows with 0.45 reach the same half way point at 0.225, which shows that only
    // the quotient counts. The row at 1.5 lies past the life and still holds the target.
    for (const within_case_t& c : cases) {
        const call_t two = run(TrackLerp2Within, b, c.t, p, {c.fraction});
        EXPECT_TRUE(two.result);
        EXPECT_FLOAT_EQ(two.out[0], c.x) << "t " << c.t << " f " << c.fraction;
        EXPECT_FLOAT_EQ(two.out[1], c.y) << "t " << c.t << " f " << c.fraction;
        EXPECT_EQ(two.out[2], -999.0f) << "two components only";
        const call_t one = run(TrackLerpScalarWithin, b, c.t, p, {c.fraction});
        EXPECT_TRUE(one.result);
        EXPECT_FLOAT_EQ(one.out[0], c.x) << "t " << c.t << " f " << c.fraction;
        EXPECT_EQ(one.out[1], -999.0f) << "one component only";
    }
}

TEST(EffectTracks, TheWithinTracksCapTheCurveNotItsInput) {
    const std::array<float, 4> b{0.0f, 0.0f};
    const std::array<float, 4> p{4.0f, 8.0f};
    // A root curve: half way to the arrival is sqrt(0.5) of the way; past
    // the arrival the curve exceeds 1 and the cap holds the target.
    const call_t half = run(TrackLerp2Within, b, 0.3, p, {0.6f}, curve_t(CurveRoot2));
    EXPECT_FLOAT_EQ(half.out[0], 4.0f * CurveRoot2(0.5));
    // The quotient is 0.9 / 0.6 = 1.5. Without the cap the result would overshoot 4.
    const call_t late = run(TrackLerpScalarWithin, b, 0.9, p, {0.6f}, curve_t(CurveRoot8));
    EXPECT_EQ(late.out[0], 4.0f);
    // The quotient is in double: fraction 0.6f (not 0.6) of the life.
    const double age = 0.5;
    const double quotient = age / (static_cast<double>(0.6f) * 2.0);
    const float expected = 0.0f + (4.0f - 0.0f) * static_cast<float>(quotient);
    // run multiplies by the life of 2 s, so age / 2 restores the age of 0.5 exactly. The
    // comparison is exact too: rounding the quotient to float at another point could change the
    // last bit.
    EXPECT_EQ(run(TrackLerp2Within, b, age / 2.0, p, {0.6f}).out[0], expected);
}

TEST(EffectTracks, AWithinTrackWithNoTimeToArriveIsAtItsTarget) {
    const std::array<float, 4> b{1.0f, 1.0f};
    const std::array<float, 4> p{3.0f, 5.0f};
    // Mended: a fraction or lifetime of 0 (or below) gave 0/0; the value is
    // at the target, never NaN.
    for (const float f : {0.0f, -1.0f}) {
        for (const double t : {0.0, 0.5}) {
            const call_t two = run(TrackLerp2Within, b, t, p, {f});
            EXPECT_EQ(two.out[0], 3.0f) << "f " << f << " t " << t;
            EXPECT_EQ(two.out[1], 5.0f) << "f " << f << " t " << t;
            EXPECT_EQ(run(TrackLerpScalarWithin, b, t, p, {f}).out[0], 3.0f);
        }
    }
    // With a life of 0 the age is 0 as well, so the valid fraction 0.6 cannot prevent a zero
    // divisor.
    const call_t no_life = run(TrackLerp2Within, b, 0.0, p, {0.6f}, curve_t(CurveLinear), 0.0);
    EXPECT_EQ(no_life.out[0], 3.0f);
    EXPECT_EQ(no_life.out[1], 5.0f);
}

TEST(EffectTracks, TheQuadraticBezierLeavesTowardItsControlPointAndEndsAtItsEnd) {
    const std::array<float, 4> b{0.0f, 0.0f, 0.0f};
    const std::array<float, 4> p{4.0f, 0.0f, 2.0f};
    const std::array<float, 4> q{8.0f, 4.0f, -2.0f};
    const call_t start = run(TrackQuadBezier, b, 0.0, p, q);
    EXPECT_TRUE(start.result);
    EXPECT_EQ(start.out[0], 0.0f);
    const call_t half = run(TrackQuadBezier, b, 0.5, p, q);
    // A quarter of B, half of P, a quarter of Q.
    EXPECT_FLOAT_EQ(half.out[0], 4.0f);
    // With weights 0.25, 0.5 and 0.25, y is 0.25 * 4 = 1 and z is 0.5 * 2 - 0.25 * 2 = 0.5.
    EXPECT_FLOAT_EQ(half.out[1], 1.0f);
    EXPECT_FLOAT_EQ(half.out[2], 0.5f);
    EXPECT_EQ(half.out[3], -999.0f) << "three components only";
    const call_t end = run(TrackQuadBezier, b, 1.0, p, q);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(end.out[i], q[i]) << i;
    EXPECT_STREQ(track_function_name(TrackQuadBezier), "TrackQuadBezier");
}

TEST(EffectTracks, RateTracksMoveByTheSecondWhateverTheLife) {
    const std::array<float, 4> b{1.0f, 2.0f, 3.0f, 4.0f};
    const std::array<float, 4> v{1.0f, 0.0f, 0.0f, 0.5f};
    for (const double life : {0.5, 1.0, 8.0}) {
        float out[3];
        // Called directly because the time is an age in seconds, which run would scale by the
        // life. The age of 3 s exceeds two of the lives and x is still 1 + 1 * 3 = 4. The null
        // second block means a rate track must not read it.
        TrackRate3(out, b.data(), 3.0, life, curve_t(CurveLinear), v.data(), nullptr);
        EXPECT_EQ(out[0], 4.0f) << "life " << life;
        EXPECT_EQ(out[1], 2.0f);
        EXPECT_EQ(out[2], 3.0f);
    }
    float four[4];
    TrackRate4(four, b.data(), 2.0, 1.0, curve_t(CurveLinear), v.data(), nullptr);
    EXPECT_EQ(four[3], 5.0f);
    float one;
    TrackRateScalar(&one, b.data(), 0.5, 1.0, curve_t(CurveLinear), v.data(), nullptr);
    EXPECT_EQ(one, 1.5f);
}

TEST(EffectTracks, TheBallisticTrackAddsVelocityAndHalfTheAccelerationSquared) {
    const std::array<float, 4> b{1.0f, 10.0f, 0.0f};
    const std::array<float, 4> v{2.0f, 4.0f, 0.0f};
    const std::array<float, 4> a{0.0f, -8.0f, 1.0f};
    float out[3];
    // Position is b + v * t + a * t² / 2 with t in seconds: at 1.5 s y is 10 + 6 - 9 = 7. The life
    // of 0.1 s is far shorter than the age and must neither clamp nor scale it.
    TrackBallistic(out, b.data(), 1.5, 0.1, curve_t(CurveLinear), v.data(), a.data());
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[1], 10.0f + 6.0f - 9.0f);
    EXPECT_EQ(out[2], 1.125f);
}

TEST(EffectTracks, TheArcPassesTheLiftedMidpointAndEndsOnTheGround) {
    const std::array<float, 4> b{0.0f, 1.0f, 0.0f};
    const std::array<float, 4> far{8.0f, 1.0f, 4.0f};
    const std::array<float, 4> lift{0.0f, 3.0f, 0.0f};
    // The lift is added to the midpoint of the ground line: (4, 1, 2) plus (0, 3, 0) gives (4, 4,
    // 2).
    const call_t mid = run(TrackArcThroughMid, b, 0.5, far, lift, {});
    EXPECT_EQ(mid.out[0], 4.0f);
    EXPECT_EQ(mid.out[1], 4.0f);
    EXPECT_EQ(mid.out[2], 2.0f);
    EXPECT_TRUE(mid.result);
    const call_t quarter = run(TrackArcThroughMid, b, 0.25, far, lift, {});
    // u = 0.5 on the first half: S + 2u(C - S) + u²(E - 2C + S) with S = 1,
    // C = 4, E = 4 (y) and S = 0, C = 2, E = 4 (x).
    EXPECT_EQ(quarter.out[1], 1.0f + 3.0f + 0.25f * (4.0f - 8.0f + 1.0f));
    EXPECT_EQ(quarter.out[0], 2.0f + 0.25f * (4.0f - 4.0f));
    // On the ground or below: false.
    const std::array<float, 4> ground{0.0f, 0.0f, 0.0f};
    // The returned bool tells whether the point is above height 0; a height of exactly 0 already
    // counts as down.
    EXPECT_FALSE(run(TrackArcThroughMid, ground, 0.0, far, lift, {}).result) << "t 0 at height 0";
    EXPECT_FALSE(run(TrackArcThroughMid, b, 2.0, far, lift, {}).result) << "extrapolated below";
    EXPECT_TRUE(run(TrackArcThroughMid, b, 1.0, far, lift, {}).result) << "at the far point";
}

TEST(EffectTracks, TheDashDriftHoldSwayIsContinuousAtItsSplits) {
    const std::array<float, 4> b{0.0f, 0.0f, 0.0f};
    const std::array<float, 4> dash{4.0f, 2.0f, -1.0f};
    const std::array<float, 4> drift{6.0f, 5.0f, 3.0f};
    const track_argument_t phase = track_phase_t{37};
    // The pieces meet at 0.15 and 0.6 of the life. Sampling just either side of each catches a
    // jump in any component, while the tolerance leaves room for the normal movement between the
    // samples.
    for (const double split : {0.15, 0.6}) {
        const call_t before = run(TrackDashDriftHold, b, split - 1e-7, dash, drift, phase);
        const call_t after = run(TrackDashDriftHold, b, split + 1e-7, dash, drift, phase);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(before.out[i], after.out[i], 1e-5f) << "split " << split << " " << i;
    }
    const call_t rest = run(TrackDashDriftHold, b, 0.8, dash, drift, phase);
    // The phase counts in hundredths, so 37 adds 0.37. The 1.2 is the age at the 0.6 split of a 2
    // s life, not the current 1.6 s, so the sway stands still during the hold. It touches x only;
    // y rests exactly on the drift target.
    EXPECT_FLOAT_EQ(rest.out[0], 6.0f + 0.3f * static_cast<float>(std::sin((0.37 + 1.2) * 4.0)));
    EXPECT_EQ(rest.out[1], 5.0f);
    // The phase moves only the sway.
    const call_t other = run(TrackDashDriftHold, b, 0.8, dash, drift, track_phase_t{0});
    EXPECT_FLOAT_EQ(other.out[0], 6.0f + 0.3f * static_cast<float>(std::sin(1.2 * 4.0)));
    // The dash pair without a rest keeps drifting past 0.6.
    const call_t late = run(TrackDashDrift, b, 0.625, dash, drift, track_phase_t{0});
    // This track splits at 0.25: (0.625 - 0.25) / 0.75 = 0.5, raised to 1.5 and applied to the 3
    // units between dash and drift.
    EXPECT_FLOAT_EQ(late.out[1], 2.0f + 3.0f * static_cast<float>(std::pow(0.5, 1.5)));
    const call_t early = run(TrackDashDrift, b, 0.0625, dash, drift, track_phase_t{0});
    EXPECT_FLOAT_EQ(early.out[1], 1.0f) << "sqrt(0.25) of the dash";
}

TEST(EffectTracks, TheFlipHoldReturnsTheBaseFromSixTenthsOn) {
    const std::array<float, 4> b{1.0f, 2.0f};
    const std::array<float, 4> p{3.0f, 6.0f};
    // Neither the starting angle nor the rate may leak into the hold, so even a rate of 40 has to
    // give the base exactly.
    for (const float rate : {0.0f, 2.0f, 40.0f}) {
        const std::array<float, 4> q{0.7f, rate};
        for (const double t : {0.6, 0.75, 1.0}) {
            const call_t c = run(TrackFlipHold, b, t, p, q, {});
            EXPECT_EQ(c.out[0], 1.0f) << "t " << t << " rate " << rate;
            EXPECT_EQ(c.out[1], 2.0f);
        }
    }
    const std::array<float, 4> q{0.5f, 1.0f};
    const call_t start = run(TrackFlipHold, b, 0.1, p, q, {});
    // The second block is a starting angle and a rate. At t 0.1 the angle is still the starting
    // 0.5, and the size of its sine blends from b toward p.
    EXPECT_FLOAT_EQ(start.out[0], 1.0f + 2.0f * std::fabs(std::sin(0.5f)));
    const call_t flip = run(TrackFlip, b, 0.8, p, q, {});
    // The angle begins to grow at 0.25 of the life and gains the whole rate over the remaining
    // 0.75.
    EXPECT_FLOAT_EQ(flip.out[1],
                    2.0f + 4.0f * std::fabs(std::sin(0.5f + (0.8f - 0.25f) / 0.75f * 1.0f)));
}

TEST(EffectTracks, TheGrowingSizeBlinksItsWidthAndIsFullFromSixTenths) {
    const std::array<float, 4> unused{};
    const std::array<float, 4> size{4.0f, 2.0f};
    // 0.075 / 0.3 = 0.25 of the growth. The height shows it plainly as 0.5, while the width is at
    // a zero of its blink, so the two components cannot share one factor.
    const call_t blink = run(TrackSizeGrowBlink, unused, 0.075, size, {}, {}, 1.0);
    EXPECT_NEAR(blink.out[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(blink.out[1], 2.0f * 0.25f) << "grows over 0.3 of the life";
    for (const double t : {0.6, 0.8, 1.0}) {
        const call_t full = run(TrackSizeGrowBlink, unused, t, size, {}, {}, 1.0);
        EXPECT_NEAR(full.out[0], 4.0f, 1e-5f) << "t " << t;
        EXPECT_EQ(full.out[1], 2.0f);
    }
}

TEST(EffectTracks, HopsRiseAndComeDown) {
    const std::array<float, 4> b{0.0f, 1.0f, 0.0f};
    const std::array<float, 4> p{10.0f, 4.0f, -10.0f};
    // The double hop: the first at full height covers 70 %, the second half
    // as high the rest.
    const call_t first_top = run(TrackDoubleHop, b, 0.25, p, {});
    // Half way through the first hop x has covered half of 70 %, or 3.5. P.y is a height added to
    // the base here: 1 + 4 = 5.
    EXPECT_FLOAT_EQ(first_top.out[0], 3.5f);
    EXPECT_FLOAT_EQ(first_top.out[1], 5.0f);
    const call_t second_top = run(TrackDoubleHop, b, 0.75, p, {});
    // Half way through the second hop the path stands at 70 % + 15 % = 85 %, and the hop adds half
    // of P.y: 1 + 2 = 3.
    EXPECT_FLOAT_EQ(second_top.out[2], -8.5f);
    EXPECT_FLOAT_EQ(second_top.out[1], 3.0f);
    const call_t landed = run(TrackDoubleHop, b, 1.0, p, {});
    EXPECT_FLOAT_EQ(landed.out[0], 10.0f);
    EXPECT_NEAR(landed.out[1], 1.0f, 1e-6f);
    // The straight hop reaches P.y at half the life.
    const call_t half = run(TrackLerpHop, b, 0.5, p, {}, {});
    EXPECT_EQ(half.out[0], 5.0f);
    // Unlike the double hop, P.y is the peak's own coordinate here, so the top is 4 and not 1 + 4.
    EXPECT_FLOAT_EQ(half.out[1], 4.0f);
    EXPECT_EQ(half.out[2], -5.0f);
}

TEST(EffectTracks, TheOrbitRunsAzimuthElevationAndRadiusBetweenItsBlocks) {
    const std::array<float, 4> centre{1.0f, 2.0f, 3.0f};
    // The blocks hold azimuth, elevation and radius in that order, angles in radians; the base is
    // the centre. Half way the azimuth is a quarter turn and the radius 3, which puts the point at
    // z 3 + 3 = 6 with x back at the centre.
    const std::array<float, 4> from{0.0f, 0.0f, 2.0f};
    const std::array<float, 4> to{3.1415927f, 0.0f, 4.0f};
    const call_t half = run(TrackOrbit, centre, 0.5, from, to);
    EXPECT_NEAR(half.out[0], 1.0f, 1e-5f);
    EXPECT_EQ(half.out[1], 2.0f);
    EXPECT_NEAR(half.out[2], 6.0f, 1e-5f) << "radius 3 at a quarter turn";
}

TEST(EffectTracks, TheRiseHoldFallCurveRisesOverFivePercentAndFallsOverThirty) {
    EXPECT_EQ(CurveRiseHoldFall_5_70(0.0), 0.0f);
    EXPECT_FLOAT_EQ(CurveRiseHoldFall_5_70(0.025), 0.5f);
    EXPECT_EQ(CurveRiseHoldFall_5_70(0.05), 1.0f);
    EXPECT_EQ(CurveRiseHoldFall_5_70(0.4), 1.0f);
    EXPECT_EQ(CurveRiseHoldFall_5_70(0.7), 1.0f);
    // The fall spans 0.7 to 1: (1 - 0.85) / 0.3 = 0.5.
    EXPECT_FLOAT_EQ(CurveRiseHoldFall_5_70(0.85), 0.5f);
    EXPECT_EQ(CurveRiseHoldFall_5_70(1.0), 0.0f);
}

TEST(EffectTracks, TheDefaultLeavesTheValueAndAPhaseArgumentHasNoCurve) {
    float value = 7.0f;
    const float base = 1.0f;
    // Null blocks and an empty argument are accepted because nothing is read from them; the output
    // keeps its earlier 7 rather than taking the base.
    EXPECT_TRUE(TrackDefault(&value, &base, 0.5, 1.0, {}, nullptr, nullptr));
    EXPECT_EQ(value, 7.0f);
    EXPECT_FALSE(curve_of(track_phase_t{5}));
    EXPECT_EQ(phase_of(track_phase_t{-12}), -12);
    // Asking a curve argument for a phase gives 0 instead of failing, so a track that wants a
    // phase can be handed a curve.
    EXPECT_EQ(phase_of(curve_t(CurveLinear)), 0);
    // A single track outside a billboard.
    BillboardTrack<1> track;
    track.function = TrackLerp;
    track.argument = curve_t(CurvePow2);
    track.first = {3.0f};
    EXPECT_TRUE(EvaluateTrack(&value, &base, 0.5, track, 1.0));
    // The curve shapes the progress before the blend: 0.5 squared is 0.25, and 1 + (3 - 1) * 0.25
    // = 1.5.
    EXPECT_EQ(value, 1.5f);
}

TEST(EffectTracks, TheAliasesAreTheFunctionsTheyName) {
    EXPECT_EQ(TrackLerp, TrackLerpScalar);
    EXPECT_EQ(TrackLerp4, TrackLerpColor);
    EXPECT_EQ(TrackLerp4UV, TrackLerpRect);
    EXPECT_EQ(TrackRate, TrackRateScalar);
    EXPECT_EQ(TrackEnvelope, TrackFadeInHoldOut);
    EXPECT_EQ(TrackArc, TrackArcThroughMid);
    EXPECT_EQ(TrackBounce, TrackDoubleHop);
    // The lookup receives only the function pointer, so an alias reports the name of the function
    // behind it. The two four-component tracks must stay distinguishable by name.
    EXPECT_STREQ(track_function_name(TrackLerp4UV), "TrackLerpRect");
    EXPECT_STREQ(track_function_name(TrackLerp4), "TrackLerpColor");
    EXPECT_STREQ(track_function_name(TrackOrbit), "TrackOrbit");
    EXPECT_STREQ(track_function_name(TrackLerp2Within), "TrackLerp2Within");
    EXPECT_STREQ(track_function_name(TrackLerpScalarWithin), "TrackLerpScalarWithin");
    EXPECT_STREQ(curve_name(curve_t(CurveRiseHoldFall_5_70)), "CurveRiseHoldFall_5_70");
    // An argument without a curve still yields a printable string.
    EXPECT_STREQ(curve_name(curve_t{}), "none");
}
