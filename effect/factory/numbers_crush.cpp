// The ice bomb (212), the dark magic (345-347, 459) and the dark burst (680).

#include "effect/catalogue/crush/dark_magic.h"
#include "effect/catalogue/crush/dizevu.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/factory/factory_cases.h"

namespace tavrin::effect {
namespace {

// A blue aria of 0.8 s four above the point (size 10), and the bomb of
// size 17 over 3 s.
EffectHandle dizevu_bomb(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float above[3] = {p[0], p[1] + 4.0f, p[2]};
    new efEffect::CAria(runtime, above, 0xFF6464C8u, 0xFF3232C8u, 0xFF5032C8u, 0.8, 10.0f);
    new efEffect::CDizevuBomb(runtime, p, 17.0f, 3.0);
    return {};
}

// The gathering of 1 s at 2.5 × the scale; 346 and 459 with sixteen small
// holes and the echo, 347 with twenty, the echo and the flare.
template <bool Echo, std::int32_t Holes, bool Flare = false>
EffectHandle dark_magic(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CDarkMagic(runtime, request.position, Echo, Holes, Flare, 1.0,
                             request.scale[0] * 2.5f);
    return {};
}

EffectHandle dark_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnDarkBurst(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireCrushNumbers(effect_case_table_t& table) {
    table.wire(212, dizevu_bomb);
    table.wire(345, dark_magic<false, 0>);
    table.wire(346, dark_magic<true, 16>);
    table.wire(347, dark_magic<true, 20, true>);
    table.wire(459, dark_magic<true, 16>);
    table.wire(680, dark_burst);
}

}  // namespace tavrin::effect
