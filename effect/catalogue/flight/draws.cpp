/*
 * Supplies the random draws and the world-space pieces that the flight effects build on. The draws
 * advance the runtime's shared presentation generator, so adding, dropping or reordering a call
 * changes the random values that follow. The two spawning functions return null when a piece did
 * not register, and callers must test for that before touching it.
 */
#include "effect/catalogue/flight/draws.h"

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "base/math/random_range.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect::flight {

float random_sign(runtime_t& runtime) {
    return spawn::draw_bit(runtime) != 0 ? -1.0f : 1.0f;
}

std::int32_t segment_count(runtime_t& runtime) {
    // The remainder is 0 to 3, so the count is 4 to 7; a draw of 10 gives 6.
    return 4 + RandomRange(RandomRangePair{0, 2147483647}, runtime.random) % 4;
}

void normalise_or_zero(const float v[3], float out[3]) {
    // The input is copied first, so `out` may be the same array as `v`.
    const D3DXVECTOR3 in(v[0], v[1], v[2]);
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &in);
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
}

CPrimitive* world_quad(runtime_t& runtime, const char16_t* key, const BillboardParam& param,
                       std::int32_t category, double lifetime, const float axis[3],
                       std::uint8_t mode, std::uint8_t faceCamera) {
    CPrimitive* const quad =
        spawn::register_with(key, new CPrimitive(runtime, param, category, mode, axis, lifetime));
    if (quad != nullptr)
        quad->face_camera = faceCamera;
    return quad;
}

CLightningVolt* pointed_volt(runtime_t& runtime, const float start[3], const float bend[3],
                             const float end[3], float width, float segmentLength,
                             std::int32_t segments, double lifetime, bool thunderTexture) {
    auto* const bolt =
        new CLightningVolt(runtime, start, bend, end, width, segmentLength, segments, lifetime);
    // The constructor does the registering, and the flag tells whether it worked. An unregistered
    // bolt has no other owner, so it is deleted here before anything is set on it.
    if ((bolt->flags & CEffect::kRegistered) == 0) {
        delete bolt;
        return nullptr;
    }
    bolt->pointed_ends = 1;
    if (thunderTexture)
        LoadEffectTexture(runtime, bolt->texture, u"thunder_04");
    return bolt;
}

}  // namespace tavrin::effect::flight
