/*
 * Draws numbers and directions from the random state the caller hands in, so each result depends
 * on the draws made from that state before it. The double draws run at 53-bit floating-point
 * precision; a direction is two angle draws turned into a vector.
 */
#include "effect/runtime/effect_random.h"

#include <cmath>

#include "base/math/random_range.h"
#include "platform/fpu_precision.h"

namespace tavrin::effect {

double RandomUnit(RandomState128& random) {
    const platform::fpu_precision_53 precision;
    return RandomUniformReal(g_randomUnitRange, random);
}

double RandomRealRange(double a, double b, RandomState128& random) {
    if (a == b)
        return a;
    const platform::fpu_precision_53 precision;
    const std::pair<double, double> range = a < b ? std::pair{a, b} : std::pair{b, a};
    return RandomUniformReal(range, random);
}

float* DirectionFromAngles(float elevation, float azimuth, float out[3]) {
    const float flat = std::cos(elevation);
    out[0] = flat * std::cos(azimuth);
    out[1] = std::sin(elevation);
    out[2] = flat * std::sin(azimuth);
    return out;
}

float* RandomDirection(float out[3], RandomState128& random) {
    // Separate statements fix the order: C++ leaves argument evaluation order unspecified, so
    // drawing inside the call could swap elevation and azimuth.
    const float first = RandomFloatRange(g_randomUnitFloatRange, random);
    const float second = RandomFloatRange(g_randomUnitFloatRange, random);
    return DirectionFromAngles(first * 6.2831855f, second * 6.2831855f, out);
}

}  // namespace tavrin::effect
