// The spark and smoke numbers: 11 the ball burst with its ring, 139 and 140
// the smoke puffs blown by p1, 160 the small blast of rings, 164 and 165
// the hit sparks with their rings, 168 the rose hit flash with its
// streaks, 172 the spark fountain.

#include "effect/aliases.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle ball_burst_ring(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnBallBurst(runtime, request.position, 0xC8C86432u, s * 1.5f);
    SpawnImpactRings(runtime, request.position, 0xF0C85032u, s, 1, 1.4f, 0.0);
    return {};
}

// Two puffs blown along x at p1 units per second.
EffectHandle smoke_puff(runtime_t& runtime, const EffectRequest& request) {
    const float blow[3] = {request.param1(), 0.0f, 0.0f};
    SpawnSmokePuff(runtime, blow, 0.0, request.position, 0xA0F0F0F0u, request.scale[0]);
    return {};
}

// One puff thrown out, drifting by p1 along x, for 0.4 s.
EffectHandle smoke_drift(runtime_t& runtime, const EffectRequest& request) {
    const float drift[3] = {request.param1(), 0.0f, 0.0f};
    SpawnSmokeDrift(runtime, request.position, 0xA0F0F0F0u, request.scale[0], drift, 0.4);
    return {};
}

EffectHandle burst_rings(runtime_t& runtime, const EffectRequest& request) {
    SpawnBurstRings(runtime, request.position, request.scale[0]);
    return {};
}

// Twelve orange sparks of 1.4 s for 0.6 s, and one ring.
EffectHandle hit_sparks_ring(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnHitSparks(runtime, request.position, 0xC8C86432u, 0.15f, s * 1.4f, 0.6, 0.0);
    SpawnImpactRings(runtime, request.position, 0xF0C85032u, s, 1, 1.0f, 0.0);
    return {};
}

// Twelve thin orange sparks of s for 1 s, two rings and twelve more in the
// screen plane.
EffectHandle hit_sparks_rings(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnHitSparks(runtime, request.position, 0xC8C86432u, 0.1f, s, 1.0, 0.0);
    SpawnImpactRings(runtime, request.position, 0xF0C85032u, s, 2, 1.0f, 0.0);
    SpawnHitSparksN(runtime, request.position, 0xF0C85032u, s * 1.2f, 12, 1.0f, 0.8, 0.0);
    return {};
}

// A rose flash turned by p1, stretched 2 to 1, and six streaks.
EffectHandle rose_hit_flash(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnHitFlash(runtime, 0xC8DC4669u, 2.0f, 0, 0.0, request.position, 0x78DC4669u, s,
                  request.param1());
    SpawnBallStreaks(runtime, request.position, 0x8CC86496u, 0.3f, s * 1.1f, 6, 0.6, 0.0);
    return {};
}

EffectHandle spark_fountain(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkFountain(runtime, request.position, 0xC8C86432u, request.scale[0], 0.0);
    return {};
}

}  // namespace

void WireSparkNumbers(effect_case_table_t& table) {
    table.wire(11, ball_burst_ring);
    table.wire(139, smoke_puff);
    table.wire(140, smoke_drift);
    table.wire(160, burst_rings);
    table.wire(164, hit_sparks_ring);
    table.wire(165, hit_sparks_rings);
    table.wire(168, rose_hit_flash);
    table.wire(172, spark_fountain);
}

}  // namespace tavrin::effect
