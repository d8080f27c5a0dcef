// The arrow and flash numbers: 69 and 327 the small arrow hit; 70, 238 and 328 the
// arrow hit, 71, 239 and 329 its large form (energy by p2 for 70 and 71);
// 74, 225, 265 and 324 the first arrow shot, 75, 226, 245, 266 and 325 the
// second, 76, 227, 267, 326 and 379 the third (619 with its burst); 271 and 605 the energy shot;
// 272 and 273 energy bolts and 593 an arrow with maple leaves; 177 and 560-564 the star flash in
// white, red, yellow, blue, violet and grey; 407 and 408 the charge gathering by variant; 688
// twenty explosion sheets around the point and three explosions; 604 the
// straight lightning thrust along the request's angle.

#include <cmath>
#include <cstdint>

#include "effect/aliases.h"
#include "effect/catalogue/arrow/arrow.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/arrow/shingaryusen.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The control point of the rows' arrows: the midpoint of P and T raised by
// p2.
void arc_control(const EffectRequest& request, float out[3]) {
    out[0] = (request.position[0] + request.target[0]) * 0.5f;
    out[1] = (request.position[1] + request.target[1]) * 0.5f + request.param2;
    out[2] = (request.position[2] + request.target[2]) * 0.5f;
}

// Whether an arrow hit is the energy kind: by p2 (69-71), never (237-239,
// 328, 329) or always (274-276).
enum class energy_t { by_p2, never, always };

bool energy_of(energy_t mode, const EffectRequest& request) {
    return mode == energy_t::always || (mode == energy_t::by_p2 && Param2Flag(request));
}

template <energy_t Energy>
EffectHandle arrow_hit_small(runtime_t& runtime, const EffectRequest& request) {
    SpawnArrowHitSmall(runtime, energy_of(Energy, request), request.param1(), request.position,
                       request.target, request.scale[0]);
    return {};
}

template <bool Large, energy_t Energy>
EffectHandle arrow_hit(runtime_t& runtime, const EffectRequest& request) {
    const bool energy = energy_of(Energy, request);
    if constexpr (Large)
        SpawnArrowHit3(runtime, energy, request.param1(), request.position, request.target,
                       request.scale[0]);
    else
        SpawnArrowHit2(runtime, energy, request.param1(), request.position, request.target,
                       request.scale[0]);
    return {};
}

template <void (*Shot)(runtime_t&, const float*, const float*, float, float, double)>
EffectHandle arrow_shot(runtime_t& runtime, const EffectRequest& request) {
    Shot(runtime, request.position, request.target, request.param2, request.scale[0],
         request.param1());
    return {};
}

// The third shot, with the arrival burst (619) or without.
template <bool Burst>
EffectHandle arrow_shot3(runtime_t& runtime, const EffectRequest& request) {
    SpawnArrowShotC(runtime, Burst, request.param1(), request.position, request.target,
                    request.param2, request.scale[0]);
    return {};
}

// 273: an energy bolt of impact 3 with streaks 3 s.
EffectHandle arrow_impact3(runtime_t& runtime, const EffectRequest& request) {
    float control[3];
    arc_control(request, control);
    const float s = request.scale[0];
    new efEffect::CArrow(runtime, request.position, control, request.target, s, 0.4f * s, 3.0f * s,
                         0, 3, 1, request.param1());
    return {};
}

// 272: an energy bolt of impact 2; 593: an arrow of impact 2 with leaves.
template <std::uint8_t Energy>
EffectHandle arrow_impact2(runtime_t& runtime, const EffectRequest& request) {
    float control[3];
    arc_control(request, control);
    const float s = request.scale[0];
    auto* const arrow = new efEffect::CArrow(runtime, request.position, control, request.target, s,
                                             0.3f * s, 0.0f, 0, 2, Energy, request.param1());
    if (Energy == 0)
        arrow->leafBurst = 1;
    return {};
}

template <std::uint32_t Colour>
EffectHandle star_flash(runtime_t& runtime, const EffectRequest& request) {
    SpawnShineCross(runtime, request.position, Colour, request.scale[0]);
    return {};
}

EffectHandle charge_gather(runtime_t& runtime, const EffectRequest& request) {
    SpawnConcentrateGlow(runtime, request.position, request.variant);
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
        SpawnExplosionSprites(runtime, at, false, 0.7, size, 0.0 - 0.006 * i);
    }
    for (int i = 0; i < 3; ++i)
        new efEffect::CExplode(runtime, request.position, 0.3f * s, 0.0f, s, 1, 0x8CC85032u, 1, 0,
                               0.7);
    for (const char16_t* key : {u"ef073", u"ef060", u"ef061"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

EffectHandle lightning_thrust(runtime_t& runtime, const EffectRequest& request) {
    SpawnShingaryusen(runtime, request.position, request.rotation[0]);
    return {};
}

}  // namespace

void WireArrowNumbers(effect_case_table_t& table) {
    table.wire(69, arrow_hit_small<energy_t::by_p2>);
    table.wire(237, arrow_hit_small<energy_t::never>);
    table.wire(327, arrow_hit_small<energy_t::never>);
    table.wire(274, arrow_hit_small<energy_t::always>);
    table.wire(70, arrow_hit<false, energy_t::by_p2>);
    table.wire(238, arrow_hit<false, energy_t::never>);
    table.wire(328, arrow_hit<false, energy_t::never>);
    table.wire(275, arrow_hit<false, energy_t::always>);
    table.wire(71, arrow_hit<true, energy_t::by_p2>);
    table.wire(239, arrow_hit<true, energy_t::never>);
    table.wire(329, arrow_hit<true, energy_t::never>);
    table.wire(276, arrow_hit<true, energy_t::always>);
    for (const std::int32_t number : {74, 225, 265, 324})
        table.wire(number, arrow_shot<SpawnArrowShotA>);
    for (const std::int32_t number : {75, 226, 245, 266, 325})
        table.wire(number, arrow_shot<SpawnArrowShotB>);
    for (const std::int32_t number : {76, 227, 267, 326, 379})
        table.wire(number, arrow_shot3<false>);
    table.wire(619, arrow_shot3<true>);
    table.wire(273, arrow_impact3);
    table.wire(271, arrow_shot<SpawnArrowShotD>);
    table.wire(605, arrow_shot<SpawnArrowShotD>);
    table.wire(272, arrow_impact2<1>);
    table.wire(593, arrow_impact2<0>);
    table.wire(177, star_flash<0xC8FFFFFFu>);
    table.wire(560, star_flash<0xC8FF4646u>);
    table.wire(561, star_flash<0xC8DCDC28u>);
    table.wire(562, star_flash<0xC8648CFFu>);
    table.wire(563, star_flash<0xC8A028FFu>);
    table.wire(564, star_flash<0xC8C8C8C8u>);
    table.wire(407, charge_gather);
    table.wire(408, charge_gather);
    table.wire(688, explosion_sheets);
    table.wire(604, lightning_thrust);
}

}  // namespace tavrin::effect
