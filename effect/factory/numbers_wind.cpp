// The wind numbers: 57 and 339 the wind sonic, 58 and 340 its spin form,
// 59 the tornado, 341 the moving tornado.

#include "effect/aliases.h"
#include "effect/catalogue/wind/wind.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle wind_sonic(runtime_t& runtime, const EffectRequest& request) {
    SpawnWindSonic(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle wind_sonic_spin(runtime_t& runtime, const EffectRequest& request) {
    SpawnWindSonicSE(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle tornado(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CTornado(runtime, request.position, 10.8f, 36.0f);
    return {};
}

// A standing tornado (no sideways drift) of size 9 / 4 × s, 3 s long.
EffectHandle moving_tornado(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CMoveTornado(runtime, request.position, 0.0f, request.scale[0] * 9.0f * 0.25f,
                               5.0, request.time);
    return {};
}

}  // namespace

void WireWindNumbers(effect_case_table_t& table) {
    table.wire(57, wind_sonic);
    table.wire(339, wind_sonic);
    table.wire(58, wind_sonic_spin);
    table.wire(340, wind_sonic_spin);
    table.wire(59, tornado);
    table.wire(341, moving_tornado);
}

}  // namespace tavrin::effect
