// The small spawn numbers: 2 the grey smoke puff, 3 the grey smoke cloud,
// 5 the light burst by kind, 13 to 17 the hit bursts, 620 a music note,
// 717 the wind pillar, 722 the paper-charm summon. None hands back an
// effect.

#include <cmath>
#include <cstdint>

#include "base/math/random.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/hit_bursts.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/spawns/spawns.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle grey_smoke_puff(runtime_t& runtime, const EffectRequest& request) {
    SpawnGreySmokePuff(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle grey_smoke_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnGreySmokeBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle combo_by_kind(runtime_t& runtime, const EffectRequest& request) {
    SpawnComboByKind(runtime, request.position, request.scale[0], request.variant);
    return {};
}

// A hit burst turned by p1 (radians).
template <void (*Burst)(runtime_t&, const float*, float, float)>
EffectHandle hit_burst(runtime_t& runtime, const EffectRequest& request) {
    Burst(runtime, request.position, request.scale[0], request.param1());
    return {};
}

EffectHandle spark_hit_ring_rows(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkHitRings(runtime, request.position, request.scale[0]);
    return {};
}

// A note on the near side of the position, u, u' and u'' drawn in that
// order; its index p1, or a random one of the first twelve for a negative
// p1.
//
// Mended: p1 was truncated unchecked (NaN and infinities undefined); it
// takes the checked conversion (NaN and infinities 0, held to 1000).
EffectHandle music_note(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    const float theta = spawn::draw_u(runtime) * spawn::kTwoPi;
    const float r = 2.0f * s * std::sqrt(spawn::draw_u(runtime));
    const float up = 1.0f + spawn::draw_u(runtime);
    const float at[3] = {p[0] + r * std::cos(theta), p[1] + up * s,
                         p[2] + r * (-std::fabs(std::sin(theta)) - 0.1f)};
    const float value = request.param1();
    const bool negative = std::isfinite(value) && std::trunc(value) < 0.0f;
    const std::int32_t note =
        negative ? RandomRange({0, 2147483647}, runtime.random) % 12 : CountFromValue(value);
    SpawnMusicNote(runtime, at, note, s);
    return {};
}

EffectHandle wind_pillar(runtime_t& runtime, const EffectRequest& request) {
    SpawnWindPillar(runtime, request.position, request.scale[0], 0.0f);
    PlaySE(runtime, u"ef105", 100, 0.0);
    return {};
}

EffectHandle shikigami(runtime_t& runtime, const EffectRequest& request) {
    SpawnShikigami(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireSpawnNumbers(effect_case_table_t& table) {
    table.wire(2, grey_smoke_puff);
    table.wire(3, grey_smoke_burst);
    table.wire(5, combo_by_kind);
    table.wire(13, hit_burst<SpawnBlueHitFlash>);
    table.wire(14, hit_burst<SpawnBlueHitBurstRings>);
    table.wire(15, hit_burst<SpawnOrangeHitFlash>);
    table.wire(16, hit_burst<SpawnOrangeHitBurstRings>);
    table.wire(17, spark_hit_ring_rows);
    table.wire(620, music_note);
    table.wire(717, wind_pillar);
    table.wire(722, shikigami);
}

}  // namespace tavrin::effect
