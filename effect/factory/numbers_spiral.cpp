// The fire spiral (428, 683), the spiral with rings of fires (684), the
// meteor rain (429) and the wind swirl bursts (441, 442, 443).

#include <initializer_list>

#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/spiral/spiral.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The keys go to PlaySE in list order with the same fixed arguments, so a caller changes what is
// heard only through its list. The pointers are to string literals, which outlive the call.
void play_all(runtime_t& runtime, std::initializer_list<const char16_t*> keys) {
    for (const char16_t* key : keys)
        PlaySE(runtime, key, 100, 0.0);
}

// Speed is an int template argument widened to double, so 428 passes 1.0 and 683 passes 2.0 while
// both keep the plain handler signature that the table takes.
template <int Speed>
EffectHandle fire_spiral(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireSpiral(runtime, request.position, request.scale[0], static_cast<double>(Speed));
    return {};
}

EffectHandle fire_spiral_rings(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireSpiralRings(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle meteor_rain(runtime_t& runtime, const EffectRequest& request) {
    SpawnMeteorRain(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle wind_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnWindBurst(runtime, request.position, 0xC8C85032u, request.scale[0], 3, 3.2f);
    play_all(runtime, {u"sb021", u"ef908", u"ef909", u"ef044"});
    return {};
}

// Two glows 0.08 s apart, a white flash of streaks and a burst of five
// waves. The glows' size is the single-precision 1.9 × 2 × s; the streaks'
// life and period are single-precision values widened.
EffectHandle wind_burst_flash(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    // For i = 1 the glow's clock starts at -0.08, which puts it 0.08 s behind the first. The spawn
    // may return null; that glow is then skipped and the rest still runs.
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const glow =
                SpawnBillboard(runtime, u"circle_04", p, 0.4, 1.9f * 2.0f * s, 0x50FF6446u, 5))
            glow->time = -0.08 * i;
    }
    // Widening 0.15f gives a double slightly above 0.15, so writing 0.15 here would change the
    // value passed.
    new efEffect::CConcentrate(runtime, p, 9.0f * s, 0.2f, 0x78FFFFFFu, 5,
                               static_cast<double>(0.15f), static_cast<double>(0.005f));
    SpawnWindBurst(runtime, p, 0xC8C86432u, s, 5, 3.2f);
    play_all(runtime, {u"sb022", u"ef908", u"ef909", u"ef933", u"ef044", u"ef703"});
    return {};
}

// Its four sounds repeat those of wind_burst, but the lists are separate, so a change to one does
// not reach the other.
EffectHandle ground_wind_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnGroundWindBurst(runtime, request.position, request.scale[0], 3.2f);
    play_all(runtime, {u"sb021", u"ef908", u"ef909", u"ef044"});
    return {};
}

}  // namespace

void WireSpiralNumbers(effect_case_table_t& table) {
    table.wire(428, fire_spiral<1>);
    table.wire(683, fire_spiral<2>);
    table.wire(684, fire_spiral_rings);
    table.wire(429, meteor_rain);
    table.wire(441, wind_burst);
    table.wire(442, wind_burst_flash);
    table.wire(443, ground_wind_burst);
}

}  // namespace tavrin::effect
