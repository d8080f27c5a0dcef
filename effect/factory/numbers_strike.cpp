// The strike numbers: 508 and 509 the critical hits, 220 the laser, 221
// the last curse, 208 the quill strike, 180 the ground burst and 222 the
// ground burst with its glows. None hands an effect back.

#include "effect/catalogue/strike/strike.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle critical_hit(runtime_t& runtime, const EffectRequest& request) {
    PlaySE(runtime, u"ef933", 100, 0.0);
    new efEffect::CCriticalHit(runtime, request.position, 0x7864B4DCu, 0xA06464C8u, 0, 1.0f);
    return {};
}

EffectHandle critical_hit_red(runtime_t& runtime, const EffectRequest& request) {
    PlaySE(runtime, u"sb023", 100, 0.0);
    PlaySE(runtime, u"sb024", 100, 0.0);
    new efEffect::CCriticalHit(runtime, request.position, 0x78C83232u, 0xA0C83232u, 0, 1.0f);
    return {};
}

EffectHandle laser(runtime_t& runtime, const EffectRequest& request) {
    SpawnLaser(runtime, request.position, request.scale[0], request.rotation[0]);
    return {};
}

EffectHandle last_curse(runtime_t& runtime, const EffectRequest& request) {
    SpawnLastCurse(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle quill_strike(runtime_t& runtime, const EffectRequest& request) {
    SpawnQuillStrike(runtime, request.position, request.scale[0], request.rotation[0]);
    return {};
}

EffectHandle ground_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnGroundBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle ground_burst_glow(runtime_t& runtime, const EffectRequest& request) {
    SpawnGroundBurstGlow(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireStrikeNumbers(effect_case_table_t& table) {
    table.wire(508, critical_hit);
    table.wire(509, critical_hit_red);
    table.wire(220, laser);
    table.wire(221, last_curse);
    table.wire(208, quill_strike);
    table.wire(180, ground_burst);
    table.wire(222, ground_burst_glow);
}

}  // namespace tavrin::effect
