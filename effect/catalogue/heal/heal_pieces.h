#pragma once

// What the healing effects build their crosses from. Inside
// effect/catalogue/heal only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CBillboard;

namespace heal {

// Twinkling alpha: the billboard's alpha track pulses five times between 0
// and A = ((x mod 127) + 128) × alpha / 255 / 255 (one raw step x; integer
// arithmetic up to the last division). `alpha` is 0..255.
void twinkle(runtime_t& runtime, CBillboard& billboard, std::int32_t alpha);

// The colour of four fractions: each channel truncate(c × 255 + 0.5) held
// to 0..255.
std::uint32_t colour_of_floats(float r, float g, float b, float a);

// The colour's RGB with its alpha × factor truncated to a byte.
std::uint32_t scaled_alpha(std::uint32_t argb, float factor);

// A value held to 0..255.
std::int32_t clamp_alpha(std::uint32_t value);

}  // namespace heal
}  // namespace tavrin::effect
