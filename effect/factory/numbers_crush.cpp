// The dark magic (345, 346) and the dark burst (680).

#include "effect/catalogue/crush/dark_magic.h"
#include "effect/factory/factory_cases.h"

namespace tavrin::effect {
namespace {

// The gathering of 1 s at 2.5 × the scale; 346 with sixteen small holes
// and the echo.
template <bool Echo, std::int32_t Holes>
EffectHandle dark_magic(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CDarkMagic(runtime, request.position, Echo, Holes, false, 1.0,
                             request.scale[0] * 2.5f);
    return {};
}

EffectHandle dark_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnDarkBurst(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireCrushNumbers(effect_case_table_t& table) {
    table.wire(345, dark_magic<false, 0>);
    table.wire(346, dark_magic<true, 16>);
    table.wire(680, dark_burst);
}

}  // namespace tavrin::effect
