#pragma once

// Floating-point conversions of the value format with defined results for
// every input. A bare cast of NaN, an infinity or an out-of-range value to an
// integer (or of a huge double to float) is undefined behaviour in C++; these
// helpers check the range first.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrin::tdl {

// Truncation toward zero to an integer type T, clamped to T's range: NaN
// gives 0, values at or beyond the range (infinities included) give T's
// largest or smallest value, so every negative value gives 0 for an unsigned
// T. 2.9 gives 2, -2.9 gives -2.
template <class T>
T truncate_to(double v) {
    using limits = std::numeric_limits<T>;
    // 2^digits: one past the largest value, exact in a double.
    constexpr double limit = static_cast<double>(limits::max() / 2 + 1) * 2.0;
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= limit) {
        return limits::max();
    }
    if constexpr (limits::is_signed) {
        if (v < -limit) {
            return limits::min();
        }
    } else if (v < 0.0) {
        return 0;
    }
    return static_cast<T>(v);
}

inline std::int16_t truncate_to_int16(double v) {
    return truncate_to<std::int16_t>(v);
}
inline std::int32_t truncate_to_int32(double v) {
    return truncate_to<std::int32_t>(v);
}
inline std::uint32_t truncate_to_uint32(double v) {
    return truncate_to<std::uint32_t>(v);
}
inline std::int64_t truncate_to_int64(double v) {
    return truncate_to<std::int64_t>(v);
}
inline std::uint64_t truncate_to_uint64(double v) {
    return truncate_to<std::uint64_t>(v);
}

// Rounds to the nearest binary32 as IEEE 754 does: values beyond the largest
// float (after rounding) become an infinity of their sign; NaN stays NaN.
inline float narrow_to_float(double v) {
    constexpr double float_max = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two: from there
    // on, round-to-nearest-even gives infinity.
    constexpr double overflow_limit = 0x1.ffffffp127;
    if (std::isnan(v) || std::fabs(v) <= float_max) {
        return static_cast<float>(v);
    }
    if (std::fabs(v) < overflow_limit) {
        return v > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    }
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// True when v is finite, lies in the int32 range and has no fraction: the
// writer then stores it as an integer.
inline bool is_exact_int32(double v) {
    return v >= -0x1p31 && v < 0x1p31 && std::trunc(v) == v;
}

// The same for the int64 range.
inline bool is_exact_int64(double v) {
    return v >= -0x1p63 && v < 0x1p63 && std::trunc(v) == v;
}

// True when v is NaN, an infinity, or survives the round trip through binary32
// unchanged, so that four bytes hold it.
inline bool fits_binary32(double v) {
    if (!std::isfinite(v)) {
        return true;
    }
    if (std::fabs(v) > std::numeric_limits<float>::max()) {
        return false;
    }
    return static_cast<double>(static_cast<float>(v)) == v;
}

}  // namespace tavrin::tdl
