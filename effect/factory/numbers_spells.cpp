// The lime bomb under its chant circle (211).

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/spells/spells.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The aura 4 above the point, 0.8 s at size 10, and the bomb of size 17
// over 3 s.
EffectHandle lime_bomb(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float above[3] = {p[0], p[1] + 4.0f, p[2]};
    new efEffect::CAria(runtime, above, 0xFFC86432u, 0xFFC85032u, 0xFFC83232u, 0.8, 10.0f);
    new efEffect::CLimeBomb(runtime, p, 17.0f, 3.0);
    return {};
}

}  // namespace

void WireSpellNumbers(effect_case_table_t& table) {
    table.wire(211, lime_bomb);
}

}  // namespace tavrin::effect
