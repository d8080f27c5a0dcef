// The volley numbers: 77 the elemental explosion, 95 the frying pan, 400
// the tiger beams, 401 the spreading blast.

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle element_explosion(runtime_t& runtime, const EffectRequest& request) {
    SpawnElementExplosion(runtime, request.position, 1, request.scale[0], 0.0);
    return {};
}

EffectHandle frying_pan(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CMorningShot(runtime, request.position, 3.0f);
    return {};
}

// The flight time from p1, read through the checked conversion.
EffectHandle tiger_beams(runtime_t& runtime, const EffectRequest& request) {
    SpawnByakoStrike(runtime, request.position, request.target, request.scale[0], request.variant,
                     DelayFromValue(request.param1()));
    return {};
}

EffectHandle spreading_blast(runtime_t& runtime, const EffectRequest& request) {
    SpawnSpreadingBlast(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireVolleyNumbers(effect_case_table_t& table) {
    table.wire(77, element_explosion);
    table.wire(95, frying_pan);
    table.wire(400, tiger_beams);
    table.wire(401, spreading_blast);
}

}  // namespace tavrin::effect
