// The volley numbers: 77 the elemental explosion, 95 the frying pan, 400
// the tiger beams, 401 the spreading blast; 676 the fireball volley, 78 and
// 79 the red and blue fireballs, 80 the heart burst, 430, 431, 432 and 568
// the small and rotating hits.

#include "effect/catalogue/burst/burst.h"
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

// The flight times from p1, read through the checked conversion.
EffectHandle fireball_volley(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireballVolley(runtime, request.position, request.target, ScaleOr(request, 3.0f),
                        request.variant, DelayFromValue(request.param1()));
    return {};
}

EffectHandle fireball_red(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireballRed(runtime, request.position, request.target, DelayFromValue(request.param1()));
    return {};
}

EffectHandle fireball_blue(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireballBlue(runtime, request.position, request.target, DelayFromValue(request.param1()));
    return {};
}

EffectHandle heart_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnHeartBurst(runtime, request.position, request.scale[0]);
    return {};
}

// Five small bursts a quarter size up along z, 5 apart, round a rotating
// hit.
EffectHandle small_hits_row(runtime_t& runtime, const EffectRequest& request) {
    const float* const P = request.position;
    const float s = request.scale[0];
    for (const float dz : {0.0f, 5.0f, -5.0f, 10.0f, -10.0f}) {
        const float at[3] = {P[0], P[1] + 0.25f * s, P[2] + dz};
        SpawnSmallHitBurst(runtime, at, 0.5f * s);
    }
    SpawnRotateHitBlue(runtime, P, s);
    return {};
}

EffectHandle small_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnSmallHitBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle rotate_hit_blue(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateHitBlue(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle rotate_hit_blue_blow(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateHitBlue(runtime, request.position, request.scale[0]);
    SpawnRotateBlow(runtime, request.position, request.scale[0] * 0.5f);
    return {};
}

}  // namespace

void WireVolleyNumbers(effect_case_table_t& table) {
    table.wire(77, element_explosion);
    table.wire(95, frying_pan);
    table.wire(400, tiger_beams);
    table.wire(401, spreading_blast);
    table.wire(676, fireball_volley);
    table.wire(78, fireball_red);
    table.wire(79, fireball_blue);
    table.wire(80, heart_burst);
    table.wire(430, small_hits_row);
    table.wire(431, small_hit);
    table.wire(432, rotate_hit_blue);
    table.wire(568, rotate_hit_blue_blow);
}

}  // namespace tavrin::effect
