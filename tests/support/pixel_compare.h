#pragma once

// Opaque primary colours and channel-by-channel comparisons of 32-bit ARGB
// pixels (0xAARRGGBB) for the tests that read pictures back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ios>

namespace testing_support {

inline constexpr std::uint32_t kBlack = 0xFF000000u;
inline constexpr std::uint32_t kRed = 0xFFFF0000u;
inline constexpr std::uint32_t kGreen = 0xFF00FF00u;
inline constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Every channel of `actual`, alpha included, within `tolerance` of
// `expected`'s.
inline ::testing::AssertionResult NearArgb(std::uint32_t actual, std::uint32_t expected,
                                           int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

// Red, green and blue of `a` within `tolerance` of `b`'s; alpha is not
// compared.
inline bool NearRgb(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > tolerance)
            return false;
    }
    return true;
}

}  // namespace testing_support
