#pragma once

// Random ranges and linear remapping for the battle presentation and the
// battle actions.

#include <cstdint>
#include <utility>

#include "base/math/random.h"

namespace tavrin {

// A uniform double between the bounds, in either order: [min, max) of the
// two, drawn from `generator`. Equal bounds give that bound without a draw.
// Two outputs of the generator make one draw, computed at double precision.
double random_double_range(Xorshift::xorshift_t<32>& generator, double low, double high);

// The default generator of the form below: one process-wide 32-bit xorshift
// state, which the battle's action performer seeds and draws from as well.
// Seeded from a fresh random identifier on first use. User-interface thread
// only; new callers own a generator and use the form above.
Xorshift::xorshift_t<32>& random_range_generator();

// random_double_range drawn from random_range_generator().
double random_double_range(double low, double high);

// `value` mapped linearly from [a, b] onto [c, d]; a == b counts as the end
// of the interval (the result is d), c == d gives c. Nothing is clamped.
float remap(const float& value, const float& a, const float& b, const float& c, const float& d);

}  // namespace tavrin

// A uniform float in [range.first, range.second) from one step of the
// caller's 32-bit xorshift state (shifts 13, 17, 5), which is advanced.
float RandomFloatRangeWith(const std::pair<float, float>& range, std::uint32_t* state);

// A float between range.first and range.second from exactly one step w of the
// caller's xorshift128 `state` (XorShift128Next), never the process-wide one:
// low + (high - low) * u in single precision, u = float(w) / 2^32. float(w)
// rounds to the nearest float, so draws from 4294967168 up give u = 1 and the
// result high: callers rely on neither bound being excluded. The bounds are
// taken in the order given and equal bounds still take their draw.
float RandomFloatRange(const std::pair<float, float>& range, RandomState128& state);
// The same rule on one step of the process-wide xorshift128 state (the
// script's random functions).
float RandomFloatRange(const std::pair<float, float>& range);

// A double between range.first and range.second from exactly two steps d1, d2
// of the caller's xorshift128 `state`, never the process-wide one:
// a + (b - a) * u with u = (d1 + d2 * 2^32) / 2^64, summed in double
// precision. u is below 1 except where the sum rounds up to 2^64 (d2 all ones
// and d1 within 2^10 of the top), so callers rely on neither bound being
// excluded. Equal bounds still take their two draws.
double RandomUniformReal(const std::pair<double, double>& range, RandomState128& state);
