#pragma once

// Helpers shared by the sprite sources.

#include <cmath>
#include <cstdint>

#include "base/math/math_helpers.h"

// The low 16 bits of a truncated number, as the code stores it.
inline std::uint16_t SpriteLow16(double value) {
    return static_cast<std::uint16_t>(
        static_cast<std::uint32_t>(tavrin::SaturatingTruncate(value)) & 0xFFFFu);
}
