/*
 * Gives the effect spawners their random draws, texture loading, billboard records, alpha
 * envelopes and colour arithmetic. Every draw advances the one generator in runtime.random, so the
 * order and number of calls decide which values later callers get. Nothing is stored here: results
 * go back by value or into the caller's buffer, track or holder.
 */
#include "effect/catalogue/shared/spawn_common.h"

#include <utility>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "device/texture/d3d_texture.h"
#include "effect/runtime/billboard_param.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect::spawn {

void hold_texture(runtime_t& runtime, CResourceHolder& holder, const char16_t* key) {
    Ref<D3DTexture> texture;
    if (LoadEffectTexture(runtime, texture, key))
        holder.AddTexture(texture.detach());
}

float draw_u(runtime_t& runtime) {
    return RandomFloatRange(std::pair{0.0f, 1.0f}, runtime.random);
}

float draw_w(runtime_t& runtime) {
    return RandomFloatRange(g_randomUnitFloatRange, runtime.random);
}

double draw_U(runtime_t& runtime) {
    return RandomUnit(runtime.random);
}

std::uint32_t draw_bit(runtime_t& runtime) {
    return XorShift128Next(runtime.random) & 1u;
}

std::uint32_t sphere_segments(runtime_t& runtime) {
    return 3u + draw_bit(runtime);
}

float rnd(runtime_t& runtime, float a, float b) {
    return a + (b - a) * draw_u(runtime);
}

double unit(runtime_t& runtime, double a, double b) {
    return a + (b - a) * draw_U(runtime);
}

float* random_direction(runtime_t& runtime, float out[3]) {
    // Two statements rather than two arguments, because C++ leaves the order of argument
    // evaluation open and the elevation must be drawn first.
    const float elevation = draw_u(runtime) * kTwoPi;
    const float azimuth = draw_u(runtime) * kTwoPi;
    return DirectionFromAngles(elevation, azimuth, out);
}

BillboardParam record(const float position[3], float w, float h, std::uint32_t colour,
                      float rotation, float px, float py, const std::array<float, 4>& uv) {
    BillboardParam param;
    const float half[2] = {w, h};
    InitBillboardParam(&param, position, half, colour, uv.data(), rotation);
    // Written after InitBillboardParam, which takes no pivot, so that the initialiser cannot
    // overwrite it.
    param.pivot[0] = px;
    param.pivot[1] = py;
    return param;
}

void set_envelope(BillboardTrack<1>& track, float rise, float fall) {
    set_track<1>(track, TrackFadeInHoldOut, curve_t(CurveLinear), {rise}, {fall});
}

std::array<float, 4> colour_floats(std::uint32_t argb) {
    std::array<float, 4> rgba{};
    UnpackColor4f(argb, rgba.data());
    return rgba;
}

namespace {

// x in [0, 1] (NaN 0) back to a byte: trunc(x × 255 + 0.5).
std::uint32_t rounded_byte(float x) {
    const float held = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    return static_cast<std::uint32_t>(held * 255.0f + 0.5f);
}

}  // namespace

std::uint32_t alpha_times(std::uint32_t argb, float factor) {
    // The channels come as R, G, B, A. Alpha 0xC8 (200) times 0.5 gives 100; times 2 it would be
    // 400 and is held at 255.
    const std::array<float, 4> c = colour_floats(argb);
    return rounded_byte(c[3] * factor) << 24 | rounded_byte(c[0]) << 16 | rounded_byte(c[1]) << 8 |
           rounded_byte(c[2]);
}

}  // namespace tavrin::effect::spawn
