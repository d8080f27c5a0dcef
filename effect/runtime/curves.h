#pragma once

// Easing curves: a function from a progress value t (normally 0 to 1, not
// clamped; callers pass age / lifetime and may pass values past 1) to the
// fraction of a change that has happened, rounded to single precision.
// Billboard tracks, model colours, fades, lights and the effect camera run
// their values through one.
//
// The π constants are the single-precision values of π/2, π, 2π and 4π
// widened to double, so CurveSin180(1.0) is not exactly 0.

#include <cstdint>

#include "base/math/random.h"

namespace tavrin::effect {

float CurveLinear(double t);     // t
float CurveSin90(double t);      // sin(t × π/2)
float CurveSin180(double t);     // sin(t × π)
float CurveAbsSin180(double t);  // |sin(t × π)|
float CurveAbsSin360(double t);  // |sin(t × 2π)|
float CurveAbsSin720(double t);  // |sin(t × 4π)|
float CurveRoot2(double t);      // √t
float CurveRoot4(double t);      // √√t
float CurveRoot8(double t);      // the square root taken three times
float CurveRoot16(double t);     // the square root taken four times
float CurvePow2(double t);       // t²
float CurvePow3(double t);       // t³
// 1 for every t: the curve of tracks that keep their value.
float CurveOne(double t);

// One step of `random` (XorShift128Next); 0 when the draw is odd, else t.
float CurveFlicker(double t, RandomState128& random);

// An easing curve as effects hold one: a plain curve, or CurveFlicker with
// the random state it draws from (the runtime's presentation state), or
// none. Copies draw from the same state.
class curve_t {
public:
    using plain_t = float (*)(double);
    using drawing_t = float (*)(double, RandomState128&);

    // No curve.
    constexpr curve_t() = default;
    // A plain curve (null: no curve).
    constexpr curve_t(plain_t curve) : plain_(curve) {}
    // A curve that draws from `random`, which must outlive the curve.
    constexpr curve_t(drawing_t curve, RandomState128& random)
        : drawing_(curve), random_(&random) {}

    explicit constexpr operator bool() const { return plain_ != nullptr || drawing_ != nullptr; }
    // The curve at t; a call of no curve gives t unchanged (as a float).
    float operator()(double t) const;

    friend constexpr bool operator==(const curve_t&, const curve_t&) = default;

    // The function held: a plain curve, or one that draws (each null when
    // it is the other kind or there is none).
    constexpr plain_t plain() const { return plain_; }
    constexpr drawing_t drawing() const { return drawing_; }

private:
    plain_t plain_ = nullptr;
    drawing_t drawing_ = nullptr;
    RandomState128* random_ = nullptr;
};

}  // namespace tavrin::effect
