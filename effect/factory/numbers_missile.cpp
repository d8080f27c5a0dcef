// The arrows (19 plain, 68 glowing, 73 burning: from the position to the
// target over their midpoint raised by p2, flying p1 seconds), the fire
// explosions (264, 383), the fire blasts with flame smoke (285, 286) and
// the fire blasts (288, 289).

#include "effect/aliases.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// 19 is built in place: the constructor loads the mesh, the case sets the
// lead offset after it. 73 takes the constructor alone.
template <std::int32_t Kind>
EffectHandle arrow(runtime_t& runtime, const EffectRequest& request) {
    float apex[3];
    RaisedMidpoint(request.position, request.target, request.param2, apex);
    auto* const arrow =
        new efEffect::CProjectile(runtime, Kind, request.position, apex, request.target,
                                  1.5f * request.scale[0], request.param1());
    if constexpr (Kind == 0)
        SetField(runtime, "leadOffset", arrow->leadOffset, 3.0f);
    return {};
}

EffectHandle glow_arrow(runtime_t& runtime, const EffectRequest& request) {
    SpawnGlowArrow(runtime, request.position, request.target, request.scale[0], request.param1());
    return {};
}

EffectHandle fire_explosion(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireExplosion(runtime, request);
    return {};
}

// 285, 286: the blast's burst, streaks (and hit sparks), ring pulse, a
// burst of flame smoke 0.15 s below and the spark scatter.
template <bool Sparks>
EffectHandle smoking_blast(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    SpawnHitBurst(runtime, p, 0xDCC83232u, s, 0.0);
    SpawnBallStreaks(runtime, p, 0x8CC85032u, 0.15f, 1.1f * s, 8, 0.6, 0.0);
    if (Sparks)
        SpawnHitSparksN(runtime, p, 0xF0C83232u, 1.2f * s, 12, 0.5f, 0.8, 0.0);
    SpawnCircleFlash(runtime, p, 0.8f * s, 0xC8C85032u, 0.0);
    const float below[3] = {p[0], p[1] - 0.15f * s, p[2]};
    SpawnFlameSmokeBurst(runtime, below, 0.3f * s, 0.3, 0.5);
    SpawnSparkScatter(runtime, p, 0.6f * s);
    PlaySE(runtime, u"sb002", 100, 0.0);
    PlaySE(runtime, u"sb005", 100, 0.0);
    PlaySE(runtime, u"ef064", 100, 0.0);
    if (Sparks)
        PlaySE(runtime, u"ef060", 100, 0.0);
    return {};
}

template <void (*Blast)(runtime_t&, const float*, float)>
EffectHandle fire_blast(runtime_t& runtime, const EffectRequest& request) {
    Blast(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireMissileNumbers(effect_case_table_t& table) {
    table.wire(19, arrow<0>);
    table.wire(68, glow_arrow);
    table.wire(73, arrow<2>);
    table.wire(264, fire_explosion);
    table.wire(383, fire_explosion);
    table.wire(285, smoking_blast<false>);
    table.wire(286, smoking_blast<true>);
    table.wire(288, fire_blast<SpawnFireBlast>);
    table.wire(289, fire_blast<SpawnFireBlastSparks>);
}

}  // namespace tavrin::effect
