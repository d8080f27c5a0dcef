// Two's-complement arithmetic on 32-bit integers: the sum, difference or
// negation wraps around instead of overflowing. Tables and saved grids may
// hold any number; coordinates derived from them wrap the way the stored
// data expects rather than being undefined.

#pragma once

#include <cstdint>

namespace tavrin {

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_neg(std::int32_t a) noexcept {
    return wrapping_sub(0, a);
}

}  // namespace tavrin
