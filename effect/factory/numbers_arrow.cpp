// The flash numbers: 177 and 560-564 the star flash in white, red, yellow,
// blue, violet and grey; 407 and 408 the charge gathering by variant; 688
// twenty explosion sheets around the point and three explosions.

#include <cmath>
#include <cstdint>

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

template <std::uint32_t Colour>
EffectHandle star_flash(runtime_t& runtime, const EffectRequest& request) {
    SpawnStarFlash(runtime, request.position, Colour, request.scale[0]);
    return {};
}

EffectHandle charge_gather(runtime_t& runtime, const EffectRequest& request) {
    SpawnChargeGather(runtime, request.position, request.variant);
    return {};
}

// Sheet i sits i × 0.04 × s along a random ground direction and starts
// 0.006 i s late.
EffectHandle explosion_sheets(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    for (int i = 0; i < 20; ++i) {
        const float angle = spawn::kTwoPi * spawn::draw_u(runtime);
        const float distance = static_cast<float>(i) * 0.04f * s;
        const float at[3] = {request.position[0] + distance * std::cos(angle), request.position[1],
                             request.position[2] + distance * std::sin(angle)};
        const float size = (0.2f + 0.2f * spawn::draw_u(runtime)) * s;
        SpawnExplosionSprites(runtime, at, false, 0.7, size, -0.006 * i);
    }
    for (int i = 0; i < 3; ++i)
        new efEffect::CExplode(runtime, request.position, 0.3f * s, 0.0f, s, 1, 0x8CC85032u, 1, 0,
                               0.7);
    for (const char16_t* key : {u"ef073", u"ef060", u"ef061"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

}  // namespace

void WireArrowNumbers(effect_case_table_t& table) {
    table.wire(177, star_flash<0xC8FFFFFFu>);
    table.wire(560, star_flash<0xC8FF4646u>);
    table.wire(561, star_flash<0xC8DCDC28u>);
    table.wire(562, star_flash<0xC8648CFFu>);
    table.wire(563, star_flash<0xC8A028FFu>);
    table.wire(564, star_flash<0xC8C8C8C8u>);
    table.wire(407, charge_gather);
    table.wire(408, charge_gather);
    table.wire(688, explosion_sheets);
}

}  // namespace tavrin::effect
