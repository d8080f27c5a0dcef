// Rounding with ties to even, the reduction modulo 8 and the periodic wrap.

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/math/math_helpers.h"

namespace tavrin {

namespace {

// From 2^23 (float) and 2^52 (double) on every value is whole.
template <class T>
constexpr T kWholeFrom = T(1) / std::numeric_limits<T>::epsilon();

template <class T>
T RoundHalfEven(T x) {
    if (!(std::fabs(x) < kWholeFrom<T>)) {
        return x;
    }
    const T half = x < T(0) ? T(-0.5) : T(0.5);
    const T sum = x + half;
    T r = sum < T(0) ? std::ceil(sum) : std::floor(sum);
    if (x - std::floor(x) == T(0.5) && std::fmod(r, T(2)) != T(0)) {
        r = x < T(0) ? r + T(1) : r - T(1);
    }
    return r;
}

}  // namespace

float round_half_even(float x) {
    return RoundHalfEven(x);
}

double round_half_even(double x) {
    return RoundHalfEven(x);
}

std::int32_t reduce_modulo_8(std::int64_t v) {
    // The same as raising a negative v by 8 x (1 - trunc(v / 8)) and taking
    // the remainder, without the overflow of that sum near the lowest value.
    const std::int64_t r = v % 8;
    return static_cast<std::int32_t>(r < 0 ? r + 8 : r);
}

float periodic_t::wrap(float x) const {
    const float p = period;
    if (std::isnan(x) || std::isnan(p)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (p <= 0.0f) {
        return 0.0f;
    }
    if (std::isinf(p)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::isinf(x)) {
        return x > 0.0f ? p : 0.0f;
    }
    if (x < 0.0f) {
        const float periods = std::floor(-x / p) + 1.0f;
        x = x + p * periods;
    }
    return static_cast<float>(std::fmod(static_cast<double>(x), static_cast<double>(p)));
}

}  // namespace tavrin
