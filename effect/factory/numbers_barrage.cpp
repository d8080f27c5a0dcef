// The barrage: 209 a machine gun's shot (its tracer handed back inactive:
// the caller owns it, and a dropped result is deleted with the handle while
// the bullet flies on), 186 and 465 the shear hits, 187, 277 and 386 the
// explosion bursts, 190 a row of ice needles.

#include <algorithm>
#include <cmath>

#include "effect/catalogue/barrage/barrage.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle machine_gun_shot(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Inactive(SpawnMachineGunShot(runtime, request));
}

EffectHandle red_shear_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnShearHit(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle green_shear_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnShearHitGreen(runtime, request.position, request.scale[0]);
    return {};
}

template <bool Large>
EffectHandle explosion_burst_sized(runtime_t& runtime, const EffectRequest& request) {
    SpawnExplosionBurst(runtime, request.position, request.scale[0], Large);
    return {};
}

// n = s / 5 needles (at least one) of size 3 + n / 2 along the request's
// angle on the ground.
EffectHandle ice_needle_row_by_scale(runtime_t& runtime, const EffectRequest& request) {
    const std::int32_t n = std::max(1, RequestCount(runtime, request, request.scale[0] / 5.0f));
    const float a = request.rotation[0];
    const float direction[3] = {std::sin(a), 0.0f, std::cos(a)};
    new efEffect::CIceNeedle2(runtime, request.position, direction,
                              3.0f + 0.5f * static_cast<float>(n), n);
    return {};
}

}  // namespace

void WireBarrageNumbers(effect_case_table_t& table) {
    table.wire(209, machine_gun_shot);
    table.wire(186, red_shear_hit);
    table.wire(465, green_shear_hit);
    table.wire(187, explosion_burst_sized<false>);
    table.wire(277, explosion_burst_sized<false>);
    table.wire(386, explosion_burst_sized<true>);
    table.wire(190, ice_needle_row_by_scale);
}

}  // namespace tavrin::effect
