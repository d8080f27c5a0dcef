#pragma once

// Sums, differences and products of 32-bit game values are made in 64 bits
// and brought back saturated, so that a price or an experience past the
// range stays at its end instead of wrapping to the other sign.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tavrin::data {

constexpr std::int32_t saturate_to_int32(std::int64_t v) noexcept {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tavrin::data
