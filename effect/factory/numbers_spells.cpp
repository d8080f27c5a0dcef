// The cures (27, 28, 89, 366-371, 638, 639), the revivals (25, 317, 416-418), the lime bomb
// under its chant circle (211), the cross sparkle burst (590) and the
// fortune aura (730).

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle white_cure(runtime_t& runtime, const EffectRequest& request) {
    SpawnWhiteCure(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle cure_rain(runtime_t& runtime, const EffectRequest& request) {
    SpawnCureRain(runtime, request.position, request.scale[0]);
    return {};
}

// 89: the blue healing (cross size 0.9, no flash, spread the scale, height
// p1), then a white cure.
EffectHandle healing_cure(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    new efEffect::CHealing(runtime, request.position, 0.9f, 0xC86464C8u, 0, 0.0f, s,
                           request.param1());
    new efEffect::CCureBadStatus(runtime, request.position, s, 0x78FFFFFFu, 1.0f);
    return {};
}

template <std::uint32_t Colour>
EffectHandle cure(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CCureBadStatus(runtime, request.position, request.scale[0], Colour, 1.0f);
    return {};
}

// 25: p1 waves with the white flare, light; 317: p1 waves, no flare, deep.
// Mended: the wave count was p1 truncated unchecked, so a NaN or huge p1
// gave a wild loop; it is held to 0..1000 (NaN 0).
template <bool Flare, bool Light>
EffectHandle revival(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    new efEffect::CRevival(runtime, request.position, s,
                           RequestCount(runtime, request, request.param1()), Flare ? s : 0.0f,
                           Light);
    return {};
}

// 416-418: a fixed number of waves and flare size, light.
template <std::int32_t Waves, int Flare>
EffectHandle revival_fixed(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CRevival(runtime, request.position, request.scale[0], Waves,
                           static_cast<float>(Flare), true);
    return {};
}

// The aura 4 above the point, 0.8 s at size 10, and the bomb of size 17
// over 3 s.
EffectHandle lime_bomb(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float above[3] = {p[0], p[1] + 4.0f, p[2]};
    new efEffect::CAria(runtime, above, 0xFFC86432u, 0xFFC85032u, 0xFFC83232u, 0.8, 10.0f);
    new efEffect::CLimeBomb(runtime, p, 17.0f, 3.0);
    return {};
}

EffectHandle cross_sparkle_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnCrossSparkleBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle fortune_aura(runtime_t& runtime, const EffectRequest& request) {
    SpawnFortuneAura(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireSpellNumbers(effect_case_table_t& table) {
    table.wire(25, revival<true, true>);
    table.wire(27, white_cure);
    table.wire(28, cure_rain);
    table.wire(89, healing_cure);
    table.wire(211, lime_bomb);
    table.wire(317, revival<false, false>);
    table.wire(366, cure<0xA032C832u>);
    table.wire(367, cure<0xA0C86496u>);
    table.wire(368, cure<0xA0C86432u>);
    table.wire(369, cure<0xA0969632u>);
    table.wire(370, cure<0xA064FA14u>);
    table.wire(371, cure<0x78FFFFFFu>);
    table.wire(638, cure<0xA05050FFu>);
    table.wire(639, cure<0xA0C83232u>);
    table.wire(416, revival_fixed<3, 0>);
    table.wire(417, revival_fixed<4, 2>);
    table.wire(418, revival_fixed<8, 3>);
    table.wire(590, cross_sparkle_burst);
    table.wire(730, fortune_aura);
}

}  // namespace tavrin::effect
