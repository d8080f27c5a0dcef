// The ice numbers: 99 and 145 a row of ice needles, 149 the large ice
// burst. Each hands its effect back unregistered: the caller owns it until
// it activates it, and a dropped result is deleted with the handle.

#include "effect/catalogue/ice/ice.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle ice_needle(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Inactive(SpawnIceNeedle(runtime, request));
}

EffectHandle ice_special(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Inactive(SpawnIceSpecial(runtime, request));
}

}  // namespace

void WireIceNumbers(effect_case_table_t& table) {
    table.wire(99, ice_needle);
    table.wire(145, ice_needle);
    table.wire(149, ice_special);
}

}  // namespace tavrin::effect
