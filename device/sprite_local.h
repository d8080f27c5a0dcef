#pragma once

// Helpers shared by the sprite sources.

#include <cmath>
#include <cstdint>

// Truncation toward zero, saturated to the 32-bit range; NaN gives 0.
inline std::int32_t SpriteTruncate(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// The low 16 bits of a truncated number, as the code stores it.
inline std::uint16_t SpriteLow16(double value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(SpriteTruncate(value)) & 0xFFFFu);
}
