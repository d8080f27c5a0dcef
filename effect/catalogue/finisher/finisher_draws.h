#pragma once

// The random values the finishers draw, each from the runtime's
// presentation state. Inside effect/catalogue/finisher only.

#include <cstdint>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect::finisher {

// a + (b - a) u with one uniform float draw u, in single precision.
inline float rnd(runtime_t& runtime, float a, float b) {
    return a + (b - a) * spawn::draw_u(runtime);
}

// a + (b - a) U with one RandomUnit draw U, in double precision.
inline double unit(runtime_t& runtime, double a, double b) {
    return a + (b - a) * spawn::draw_U(runtime);
}

// DirectionFromAngles of two angles u 2π, the elevation drawn first.
inline float* random_direction(runtime_t& runtime, float out[3]) {
    const float elevation = spawn::draw_u(runtime) * spawn::kTwoPi;
    const float azimuth = spawn::draw_u(runtime) * spawn::kTwoPi;
    return DirectionFromAngles(elevation, azimuth, out);
}

// One raw xorshift128 step.
inline std::uint32_t draw_word(runtime_t& runtime) {
    return XorShift128Next(runtime.random);
}

// The colour's RGB under an alpha of 160 + (one raw step mod 80).
inline std::uint32_t flicker_alpha(runtime_t& runtime, std::uint32_t rgb) {
    return ((160u + draw_word(runtime) % 80u) << 24) | (rgb & 0x00FFFFFFu);
}

}  // namespace tavrin::effect::finisher
