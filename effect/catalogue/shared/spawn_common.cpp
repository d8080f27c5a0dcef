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

BillboardParam record(const float position[3], float w, float h, std::uint32_t colour,
                      float rotation, float px, float py, const std::array<float, 4>& uv) {
    BillboardParam param;
    const float half[2] = {w, h};
    InitBillboardParam(&param, position, half, colour, uv.data(), rotation);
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

}  // namespace tavrin::effect::spawn
