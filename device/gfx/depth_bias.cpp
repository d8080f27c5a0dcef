/*
 * Converts the bits of the two bias states into polygon offset values, reading the bias as a whole
 * step count when its integer value is small and as a float otherwise.
 */
#include "device/gfx/depth_bias.h"

#include <bit>
#include <cmath>

namespace gfx {

namespace {

float FiniteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

DepthOffset DepthOffsetOf(std::uint32_t depth_bias, std::uint32_t slope_scale,
                          std::uint32_t depth_bits) {
    DepthOffset offset;
    offset.factor = FiniteOrZero(std::bit_cast<float>(slope_scale));
    constexpr std::uint32_t kWholeNumberLimit = 1u << 23;
    if (depth_bias < kWholeNumberLimit) {
        offset.units = -static_cast<float>(depth_bias);
    } else {
        const float bias = FiniteOrZero(std::bit_cast<float>(depth_bias));
        // At 16 bits, 0.5 gives 32768 units.
        offset.units = bias * std::ldexp(1.0f, static_cast<int>(depth_bits));
    }
    return offset;
}

}  // namespace gfx
