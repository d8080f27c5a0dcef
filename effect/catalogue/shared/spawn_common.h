#pragma once

// What the spawn helpers share: their random draws from the runtime's
// presentation state, the records they fill and the tracks they set.
// Inside the catalogue (effect/catalogue/...) only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "effect/runtime/billboard.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {
class runtime_t;
}

namespace tavrin::effect::spawn {

inline constexpr float kUpAxis[3] = {0.0f, 1.0f, 0.0f};

// Registers `made` and sets its texture by key: the drawable, or null when
// it did not register (it is deleted then).
template <class Drawable>
Drawable* register_with(const char16_t* key, Drawable* made) {
    return static_cast<Drawable*>(RegisterBillboardWithTexture(key, made));
}

// Loads the texture of `key` into `holder` (one reference); nothing when it
// does not load.
void hold_texture(runtime_t& runtime, CResourceHolder& holder, const char16_t* key);

// u: one RandomFloatRange draw over {0, 1}.
float draw_u(runtime_t& runtime);
// w: one RandomFloatRange draw over g_randomUnitFloatRange.
float draw_w(runtime_t& runtime);
// U: one RandomUnit draw (two steps).
double draw_U(runtime_t& runtime);
// Bit 0 of one raw xorshift128 step.
std::uint32_t draw_bit(runtime_t& runtime);
// The segments round a crystal sphere: 3 or 4 by one draw_bit.
std::uint32_t sphere_segments(runtime_t& runtime);
// a + (b - a) u with one draw_u, in single precision.
float rnd(runtime_t& runtime, float a, float b);
// a + (b - a) U with one draw_U, in double precision.
double unit(runtime_t& runtime, double a, double b);
// DirectionFromAngles of two angles u 2π, the elevation drawn first;
// answers `out`.
float* random_direction(runtime_t& runtime, float out[3]);

// The record {position, size (w, h), pivot (px, py), rotation, colour, uv}.
BillboardParam record(const float position[3], float w, float h, std::uint32_t colour,
                      float rotation = 0.0f, float px = 0.0f, float py = 0.0f,
                      const std::array<float, 4>& uv = {0.0f, 0.0f, 1.0f, 1.0f});

template <std::size_t N>
void set_track(BillboardTrack<N>& track, TrackFunction function, curve_t curve,
               const std::array<float, N>& first, const std::array<float, N>& second = {}) {
    track.function = function;
    track.argument = curve;
    track.first = first;
    track.second = second;
}

// The alpha envelope: TrackFadeInHoldOut with CurveLinear, rising to the
// fraction `rise` of the life and falling from `fall`.
void set_envelope(BillboardTrack<1>& track, float rise, float fall);

// A colour's channels as a colour track takes them: byte / 255.
std::array<float, 4> colour_floats(std::uint32_t argb);

// The colour with its alpha times `factor`: every channel as byte / 255
// held to [0, 1], back to bytes as trunc(x × 255 + 0.5).
std::uint32_t alpha_times(std::uint32_t argb, float factor);

// The colour with its alpha halved: (colour >> 1) & 0x7F000000, RGB kept.
inline std::uint32_t half_alpha(std::uint32_t argb) {
    return ((argb >> 1) & 0x7F000000u) | (argb & 0x00FFFFFFu);
}

// The colour's RGB with alpha `alpha`.
inline std::uint32_t with_alpha(std::uint32_t argb, std::uint32_t alpha) {
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kQuarterPi = 0.7853982f;

}  // namespace tavrin::effect::spawn
