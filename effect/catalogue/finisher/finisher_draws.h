#pragma once

// The random values the finishers draw, each from the runtime's
// presentation state. Inside effect/catalogue/finisher only.

#include <cstdint>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect::finisher {

// The shared draws under the names the finishers use.
using spawn::random_direction;
using spawn::rnd;
using spawn::unit;

// One raw xorshift128 step.
inline std::uint32_t draw_word(runtime_t& runtime) {
    return XorShift128Next(runtime.random);
}

// The colour's RGB under an alpha of 160 + (one raw step mod 80).
inline std::uint32_t flicker_alpha(runtime_t& runtime, std::uint32_t rgb) {
    return ((160u + draw_word(runtime) % 80u) << 24) | (rgb & 0x00FFFFFFu);
}

}  // namespace tavrin::effect::finisher
