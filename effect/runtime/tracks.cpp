// The interpolating and rate tracks, the envelope and stage tracks, and the
// names of the track functions and curves.

#include "effect/runtime/tracks.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tavrin::effect {
namespace {

// out = B + (P - B) × c over n components.
void lerp_components(float* out, const float* base, const float* target, float c, int n) {
    // The factor c is not clamped, so a curve that leaves 0..1 carries the value beyond its ends:
    // base 2, target 10 and c 1.25 give 12. Each component is read before it is written, so `out`
    // may be the same array as `base`.
    for (int i = 0; i < n; ++i)
        out[i] = base[i] + (target[i] - base[i]) * c;
}

// out = B + P × c over n components.
void rate_components(float* out, const float* base, const float* step, float c, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = base[i] + step[i] * c;
}

// Needs a non-zero life. The quotient is taken in double and not capped, so an object kept past
// its lifetime gives the curve inputs above 1.
float curve_of_t(const track_argument_t& argument, double age, double life) {
    return curve_of(argument)(age / life);
}

}  // namespace

// An argument that holds the other alternative is not an error: get_if gives null where std::get
// would throw, so a track given a phase runs without easing.
curve_t curve_of(const track_argument_t& argument) {
    if (const curve_t* curve = std::get_if<curve_t>(&argument))
        return *curve;
    return curve_t{};
}

// Mirrors curve_of for the dash pair. With the fallback of 0, objects of the same age and lifetime
// sway in step.
std::int32_t phase_of(const track_argument_t& argument) {
    if (const track_phase_t* phase = std::get_if<track_phase_t>(&argument))
        return phase->hundredths;
    return 0;
}

// Reads none of its parameters, so null blocks are acceptable here, and the caller has to have put
// a usable value in `out` beforehand.
bool TrackDefault(float*, const float*, double, double, const track_argument_t&, const float*,
                  const float*) {
    return true;
}

bool TrackLerpScalar(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float*) {
    lerp_components(out, base, first, curve_of_t(argument, age, life), 1);
    return true;
}

bool TrackLerpScalarUntil(float* out, const float* base, double age, double life,
                          const track_argument_t& argument, const float* first,
                          const float* second) {
    // The product is narrowed to float before the comparison, and the same d serves as cap and
    // divisor, so the phase is exactly 1 from d on. With life 2 and second[0] 0.25, d is 0.5: age
    // 0.2 gives phase 0.4, age 1.5 gives 1.
    const float d = static_cast<float>(second[0] * life);
    // Mended: an arrival fraction of 0 or less gave 0/0; such a track is at
    // its target at once.
    const double phase = d > 0.0f ? std::min(age, static_cast<double>(d)) / d : 1.0;
    lerp_components(out, base, first, curve_of(argument)(phase), 1);
    return true;
}

// The lifetime plays no part, so `first` is a change per unit of the curve and not a target. With
// no curve, base 1, rate 3 and age 2 give 7.
bool TrackRateScalar(float* out, const float* base, double age, double,
                     const track_argument_t& argument, const float* first, const float*) {
    rate_components(out, base, first, curve_of(argument)(age), 1);
    return true;
}

// Both blocks hold times as fractions of the life, not values; the value comes from the base
// alone. With rise end 0.2, fall start 0.8 and life 10, the phase is 0.5 at age 1, 1 at age 5 and
// 0.5 again at age 9.
bool TrackFadeInHoldOut(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second) {
    const double t = age / life;
    const float rise_end = first[0];
    const float fall_start = second[0];
    double phase = 0.0;
    // The strict comparison also guards the division: for t of 0 or more, a rise end of 0 skips
    // this branch. The rise is tested first, so it wins where it overlaps the fall.
    if (rise_end > t) {
        phase = t / rise_end;
    } else if (fall_start > t) {
        phase = 1.0;
    } else {
        // Past the lifetime the phase turns negative and goes to the curve as it is: with a fall
        // of 0.2, t = 1.1 gives -0.5.
        const float fall = 1.0f - fall_start;
        // Mended: a fall start of 1 divided by zero once the track ran past
        // the lifetime; the level there is 0.
        phase = fall != 0.0f ? (1.0 - t) / fall : 0.0;
    }
    out[0] = base[0] * curve_of(argument)(phase);
    return true;
}

bool TrackLerp2(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float*) {
    lerp_components(out, base, first, curve_of_t(argument, age, life), 2);
    return true;
}

bool TrackLerp2TwoStage(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second) {
    // The curve runs afresh in each stage. With life 4, Q = (0.5, 3), base (1, 1), first (2, 2)
    // and no curve, d is 2: age 1 gives (1.5, 1.5) and age 3, half way through the second stage,
    // gives (2.5, 2.5).
    const float d = static_cast<float>(second[0] * life);
    const curve_t curve = curve_of(argument);
    // For an age of 0 or more this test implies d > 0, so the division below needs no check of its
    // own.
    if (d > age) {
        lerp_components(out, base, first, curve(age / d), 2);
        return true;
    }
    const float k = second[1];
    const double rest = life - d;
    // Mended: with the split at the whole life the second stage divided by
    // zero past the lifetime; the value there is the final value.
    if (!(rest > 0.0)) {
        out[0] = k;
        out[1] = k;
        return true;
    }
    // The second stage starts from `first`, where the first stage ends if the curve gives 1 at
    // input 1; any other curve makes the value jump at the split.
    const float c = curve((age - d) / rest);
    const float finals[2] = {k, k};
    lerp_components(out, first, finals, c, 2);
    return true;
}

namespace {

// The arrival tracks' fraction of the way: the curve of age / (f × life) in
// double, capped at 1 in single precision.
float arrival_phase(const track_argument_t& argument, double age, double life, float fraction) {
    // The negated test below also catches a NaN product, which a plain `within <= 0.0` would let
    // through to the division.
    const double within = static_cast<double>(fraction) * life;
    // Mended: an arrival fraction or lifetime of 0 (or below) gave 0/0; such
    // a track is at its target at once.
    if (!(within > 0.0))
        return 1.0f;
    // The cap is on the curve's result, not on its input as in TrackLerpScalarUntil. With fraction
    // 0.25, life 4 and no curve, age 0.5 gives 0.5, and age 3 gives 3, cut to 1.
    return std::min(1.0f, curve_of(argument)(age / within));
}

}  // namespace

bool TrackLerp2Within(float* out, const float* base, double age, double life,
                      const track_argument_t& argument, const float* first, const float* second) {
    lerp_components(out, base, first, arrival_phase(argument, age, life, second[0]), 2);
    return true;
}

bool TrackLerpScalarWithin(float* out, const float* base, double age, double life,
                           const track_argument_t& argument, const float* first,
                           const float* second) {
    lerp_components(out, base, first, arrival_phase(argument, age, life, second[0]), 1);
    return true;
}

bool TrackLerp3(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float*) {
    lerp_components(out, base, first, curve_of_t(argument, age, life), 3);
    return true;
}

bool TrackQuadBezier(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second) {
    // The curve moves the point along the path without changing the path's shape. With B 0, P 1, Q
    // 0 and c 0.5 the component is 0 + 1 - 0.5 = 0.5, so the path bends towards P without reaching
    // it.
    const float c = curve_of_t(argument, age, life);
    for (int i = 0; i < 3; ++i) {
        const float b = base[i];
        out[i] = b + 2.0f * c * (first[i] - b) + c * c * (second[i] - 2.0f * first[i] + b);
    }
    return true;
}

bool TrackLerpColor(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float*) {
    lerp_components(out, base, first, curve_of_t(argument, age, life), 4);
    return true;
}

// Same arithmetic as TrackLerpColor, with its own entry in track_function_name.
bool TrackLerpRect(float* out, const float* base, double age, double life,
                   const track_argument_t& argument, const float* first, const float*) {
    lerp_components(out, base, first, curve_of_t(argument, age, life), 4);
    return true;
}

bool TrackRate3(float* out, const float* base, double age, double, const track_argument_t& argument,
                const float* first, const float*) {
    rate_components(out, base, first, curve_of(argument)(age), 3);
    return true;
}

bool TrackRate4(float* out, const float* base, double age, double, const track_argument_t& argument,
                const float* first, const float*) {
    rate_components(out, base, first, curve_of(argument)(age), 4);
    return true;
}

// The pieces meet at 1 on both joins, so there is no jump: 0.02 gives 0.4, 0.85 gives 0.5. Nothing
// is clamped, so inputs outside 0..1 give negative values, such as -1 for 1.3.
float CurveRiseHoldFall_5_70(double x) {
    if (x < 0.05)
        return static_cast<float>(x / 0.05);
    if (x <= 0.7)
        return 1.0f;
    return static_cast<float>((1.0 - x) / 0.3);
}

const char* track_function_name(TrackFunction function) {
    // Functions are matched by address. A new track needs a pair here and a larger array size, as
    // more pairs than the size do not compile.
    static const std::array<std::pair<TrackFunction, const char*>, 26> names{{
        {TrackDefault, "TrackDefault"},
        {TrackLerpScalar, "TrackLerpScalar"},
        {TrackLerpScalarUntil, "TrackLerpScalarUntil"},
        {TrackRateScalar, "TrackRateScalar"},
        {TrackFadeInHoldOut, "TrackFadeInHoldOut"},
        {TrackLerp2, "TrackLerp2"},
        {TrackLerp2TwoStage, "TrackLerp2TwoStage"},
        {TrackLerp2Within, "TrackLerp2Within"},
        {TrackLerpScalarWithin, "TrackLerpScalarWithin"},
        {TrackLerp3, "TrackLerp3"},
        {TrackQuadBezier, "TrackQuadBezier"},
        {TrackLerpColor, "TrackLerpColor"},
        {TrackLerpRect, "TrackLerpRect"},
        {TrackRate3, "TrackRate3"},
        {TrackRate4, "TrackRate4"},
        {TrackBallistic, "TrackBallistic"},
        {TrackParabolaLerp, "TrackParabolaLerp"},
        {TrackArcThroughMid, "TrackArcThroughMid"},
        {TrackDoubleHop, "TrackDoubleHop"},
        {TrackLerpHop, "TrackLerpHop"},
        {TrackSizeGrowBlink, "TrackSizeGrowBlink"},
        {TrackDashDriftHold, "TrackDashDriftHold"},
        {TrackDashDrift, "TrackDashDrift"},
        {TrackFlipHold, "TrackFlipHold"},
        {TrackFlip, "TrackFlip"},
        {TrackOrbit, "TrackOrbit"},
    }};
    for (const auto& [known, name] : names) {
        if (known == function)
            return name;
    }
    return "unknown";
}

const char* curve_name(const curve_t& curve) {
    if (!curve)
        return "none";
    // Tested apart from the table because the table compares only plain functions, and
    // CurveFlicker is held as the curve's drawing function.
    if (curve.drawing() == CurveFlicker)
        return "CurveFlicker";
    static const std::array<std::pair<curve_t::plain_t, const char*>, 15> names{{
        {CurveLinear, "CurveLinear"},
        {CurveSin90, "CurveSin90"},
        {CurveSin180, "CurveSin180"},
        {CurveAbsSin180, "CurveAbsSin180"},
        {CurveAbsSin360, "CurveAbsSin360"},
        {CurveAbsSin720, "CurveAbsSin720"},
        {CurveRoot2, "CurveRoot2"},
        {CurveRoot4, "CurveRoot4"},
        {CurveRoot8, "CurveRoot8"},
        {CurveRoot16, "CurveRoot16"},
        {CurvePow2, "CurvePow2"},
        {CurvePow3, "CurvePow3"},
        {CurveOne, "CurveOne"},
        {CurveRiseHoldFall_5_70, "CurveRiseHoldFall_5_70"},
        {nullptr, "unknown"},
    }};
    // The nullptr pair matches a curve that is set but whose plain() is null; it gives the same
    // word as falling out of the loop.
    for (const auto& [known, name] : names) {
        if (known == curve.plain())
            return name;
    }
    return "unknown";
}

}  // namespace tavrin::effect
