// The marker numbers: 713 the twinkle, 714 the magic circle, 715 the
// barrier shell and 716 the encounter rings.

#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle twinkle(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnTwinkle(runtime, request.position, request.scale[0]));
}

EffectHandle circle_trap(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(
        new efEffect::CCircleTrap(runtime, request.position, request.scale[0]));
}

// Handed back unregistered, with 60 shells already under way (0.3 s
// apart); only those younger than their 1.6 s life ever show.
EffectHandle magic_barrier(runtime_t& runtime, const EffectRequest& request) {
    auto* const barrier =
        new efEffect::CMagicBarrier(runtime, request.position, request.scale[0], 0xC8C85032u, 255);
    EffectHandle handle = EffectHandle::Inactive(barrier);
    for (int i = 0; i < 60; ++i)
        AddBarrierRing(runtime, *barrier, i * 0.3);
    return handle;
}

// Handed back unregistered.
EffectHandle encount(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Inactive(
        new efEffect::CEncount(runtime, request.position, request.scale[0], 255));
}

}  // namespace

void WireMarkerNumbers(effect_case_table_t& table) {
    table.wire(713, twinkle);
    table.wire(714, circle_trap);
    table.wire(715, magic_barrier);
    table.wire(716, encount);
}

}  // namespace tavrin::effect
