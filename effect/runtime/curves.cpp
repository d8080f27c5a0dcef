/*
 * Evaluates the easing curves in double precision and narrows each result to float at the end.
 * curve_t calls whichever kind of function it holds; the plain ones depend on t alone, while the
 * flicker also advances a random state shared with other holders.
 */
#include "effect/runtime/curves.h"

#include <cmath>

namespace tavrin::effect {
namespace {

// π/2, π, 2π and 4π in single precision, widened to double.
constexpr double kHalfPiF = 1.5707963705062866;
constexpr double kPiF = 3.1415927410125732;
constexpr double kTwoPiF = 6.2831854820251465;
constexpr double kFourPiF = 12.566370964050293;

}  // namespace

float CurveLinear(double t) {
    return static_cast<float>(t);
}

float CurveSin90(double t) {
    return static_cast<float>(std::sin(t * kHalfPiF));
}

float CurveSin180(double t) {
    // At t = 1 this gives about -8.7e-8, slightly below zero.
    return static_cast<float>(std::sin(t * kPiF));
}

float CurveAbsSin180(double t) {
    return static_cast<float>(std::fabs(std::sin(t * kPiF)));
}

float CurveAbsSin360(double t) {
    return static_cast<float>(std::fabs(std::sin(t * kTwoPiF)));
}

float CurveAbsSin720(double t) {
    // Peaks four times over 0 to 1, at 1/8, 3/8, 5/8 and 7/8.
    return static_cast<float>(std::fabs(std::sin(t * kFourPiF)));
}

float CurveRoot2(double t) {
    // A negative t gives NaN here and in the deeper roots.
    return static_cast<float>(std::sqrt(t));
}

float CurveRoot4(double t) {
    return static_cast<float>(std::sqrt(std::sqrt(t)));
}

float CurveRoot8(double t) {
    return static_cast<float>(std::sqrt(std::sqrt(std::sqrt(t))));
}

float CurveRoot16(double t) {
    return static_cast<float>(std::sqrt(std::sqrt(std::sqrt(std::sqrt(t)))));
}

float CurvePow2(double t) {
    return static_cast<float>(t * t);
}

float CurvePow3(double t) {
    return static_cast<float>(t * t * t);
}

float CurveOne(double) {
    return 1.0f;
}

float CurveFlicker(double t, RandomState128& random) {
    // Drawn on every call whatever t is, so an extra evaluation shifts all later draws from that
    // state.
    const std::uint32_t draw = XorShift128Next(random);
    return (draw & 1u) != 0 ? 0.0f : static_cast<float>(t);
}

float curve_t::operator()(double t) const {
    if (plain_ != nullptr)
        return plain_(t);
    // random_ is set by the same constructor as drawing_, so it is not null here.
    if (drawing_ != nullptr)
        return drawing_(t, *random_);
    return static_cast<float>(t);
}

}  // namespace tavrin::effect
