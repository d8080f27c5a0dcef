#pragma once

// The random helpers of the effects. Each draws from the xorshift128 state
// it is handed: the effects hand in their runtime's presentation state
// (runtime_t::random), never the process-wide one.

#include <utility>

#include "base/math/random.h"

namespace tavrin::effect {

// The ranges of RandomUnit and of RandomDirection's angle draws.
inline constexpr std::pair<double, double> g_randomUnitRange{0.0, 1.0};
inline constexpr std::pair<float, float> g_randomUnitFloatRange{0.0f, 0.99999994f};
// The range {0.0, 1.0} of the draws that bolts and balls take in 0..1.
inline constexpr std::pair<float, float> g_randomZeroToOneRange{0.0f, 1.0f};

// A uniform double in [0, 1) (53 bits; see RandomUniformReal for the one
// pair of draws that gives 1): RandomUniformReal over g_randomUnitRange, two
// draws.
double RandomUnit(RandomState128& random);

// `a` without a draw when a equals b; otherwise a uniform double from the
// smaller bound up to the larger, by RandomUniformReal (two draws).
double RandomRealRange(double a, double b, RandomState128& random);

// The unit vector (cos e cos a, sin e, cos e sin a) of elevation e and
// azimuth a (radians), written to `out`, which is returned.
float* DirectionFromAngles(float elevation, float azimuth, float out[3]);

// A direction anywhere on the sphere: two RandomFloatRange draws over
// g_randomUnitFloatRange, each times 6.2831855 (2π as a float), the first
// the elevation and the second the azimuth of DirectionFromAngles.
float* RandomDirection(float out[3], RandomState128& random);

}  // namespace tavrin::effect
