// The finishers: the world end in pale blue to white (419) and dark blue to
// black (420), the wind column with crosses (421), the pentagram pillars
// (423), the iceberg (425), the catastrophe (426) and the tempest (427).

#include "effect/catalogue/finisher/finisher.h"
#include "effect/factory/factory_cases.h"

namespace tavrin::effect {
namespace {

// Both colours are given as six digits, red, green and blue, with no alpha in the top byte, unlike
// the colours in the burst table.
template <std::uint32_t Glow, std::uint32_t Fade>
EffectHandle world_end(runtime_t& runtime, const EffectRequest& request) {
    // The size is the constant 1.5f, so the request's scale has no effect here.
    new efEffect::CWorldEnd(runtime, request.position, Glow, Fade, 1.5f);
    return {};
}

EffectHandle cross_whirlwind(runtime_t& runtime, const EffectRequest& request) {
    SpawnCrossWhirlwind(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle pentagram_pillars(runtime_t& runtime, const EffectRequest& request) {
    SpawnPentagramPillars(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle iceberg(runtime_t& runtime, const EffectRequest& request) {
    const float x = request.scale[0];
    // The block is wide and flat: an x of 10 gives 7 by 2.5 by 7, and the separate last argument
    // becomes 3.5, half the width.
    const float scale[3] = {x * 0.7f, x * 0.25f, x * 0.7f};
    new efEffect::CIceberg(runtime, request.position, scale, x * 0.35f);
    return {};
}

EffectHandle catastrophe(runtime_t& runtime, const EffectRequest& request) {
    // A scale of 10 reaches the constructor as 4; the tempest below takes 0.6 of it, so 6.
    new efEffect::CCatastrophe(runtime, request.position, 0.4f * request.scale[0]);
    return {};
}

EffectHandle tempest(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CTempest(runtime, request.position, request.scale[0] * 0.6f);
    return {};
}

}  // namespace

void WireFinisherNumbers(effect_case_table_t& table) {
    // Glow comes first, then Fade: pale blue to white here, dark blue to black for 420.
    table.wire(419, world_end<0xA0D2F0u, 0xFFFFFFu>);
    table.wire(420, world_end<0x141450u, 0x000000u>);
    table.wire(421, cross_whirlwind);
    table.wire(423, pentagram_pillars);
    table.wire(425, iceberg);
    table.wire(426, catastrophe);
    table.wire(427, tempest);
}

}  // namespace tavrin::effect
