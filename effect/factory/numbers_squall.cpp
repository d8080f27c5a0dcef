// The ice spike bursts (48, 414) and towers (50, 606), the thunder grids
// (51-54, 412, 413), the smoke screen (4), the fire vortices (601, 731) and
// the blue fire storm (732), the wind-blade strikes (63, 399, 587, 629)
// and delayed bursts (64, 637), the knife and petal flurries (588, 589,
// 594, 726).

#include <cmath>

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle ice_spike_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceSpikeBurst(runtime, request.position, 0.6f, 0.9f, 0.0f, 1.0f, 4.0f, 0.0);
    return {};
}

// The large burst and eight small ones on a ring of 10, with the sounds of
// the whole as it rises and as it breaks.
EffectHandle ice_spike_ring(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    SpawnIceSpikeBurst(runtime, p, 0.6f, 0.9f, 0.0f, 1.0f, 4.0f, 0.0);
    for (int i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * 0.7853982f;
        const float at[3] = {p[0] + 10.0f * std::cos(angle), p[1], p[2] + 10.0f * std::sin(angle)};
        SpawnIceSpikeBurst(runtime, at, 0.3f, 0.9f, 0.0f, 1.0f, 4.0f, 0.0);
    }
    PlaySE(runtime, u"ef806", 100, 0.0);
    PlaySE(runtime, u"ef803", 100, 0.0);
    for (const char16_t* key : {u"ef095", u"ef376", u"ef806", u"ef803"})
        PlaySE(runtime, key, 100, 0.8);
    return {};
}

EffectHandle ice_tower(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceTower(runtime, request.position, 1.0f, 0.0);
    return {};
}

// The diamond of half-size 3.
EffectHandle thunder_grid_strike(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderGridStrike(runtime, request.position, 3, 1.6f, true);
    return {};
}

EffectHandle thunder_grid_strike_loud(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderGridStrikeLoud(runtime, request.position, 3, 2.0f, true);
    return {};
}

// The half-size from param1 (NaN and infinities count 0), the diamond from
// param2, the size from the scale.
template <bool Loud>
EffectHandle thunder_grid_by_request(runtime_t& runtime, const EffectRequest& request) {
    const std::int32_t n = RequestCount(runtime, request, request.param1());
    const bool diamond = Param2Flag(request);
    if (Loud)
        SpawnThunderGridStrikeLoud(runtime, request.position, n, request.scale[0], diamond);
    else
        SpawnThunderGridStrike(runtime, request.position, n, request.scale[0], diamond);
    return {};
}

EffectHandle thunder_grid_small(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderGrid(runtime, request.position, 2, 1.6f, true, true, 0.5f, 5.0f, false, 0.0);
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef931", 100, 0.0);
    return {};
}

EffectHandle thunder_grid_large(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderGrid(runtime, request.position, 4, 1.6f, true, true, 0.5f, 5.0f, false, 0.0);
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef931", 100, 0.0);
    PlaySE(runtime, u"ef930b", 95, 0.0);
    PlaySE(runtime, u"ef803", 100, 0.0);
    return {};
}

EffectHandle smoke_screen(runtime_t& runtime, const EffectRequest& request) {
    SpawnSmokeScreen(runtime, request.position);
    return {};
}

// Glows, an orange lightning pillar of 1.5 s' and the vortex of s', s' the
// scale or 6 when it is 0.
EffectHandle fire_vortex_pillar(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = ScaleOr(request, 6.0f);
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const glow =
                SpawnBillboard(runtime, u"circle_11", p, 0.4, 3.0f * s, 0x64C86432u, 5))
            glow->time = -0.08 * i;
    }
    SpawnBillboard(runtime, u"circle_04", p, 0.4, 6.0f * s, 0x64FFFFFFu, 5);
    new efEffect::CRurevSkill7(runtime, p, 1.5f * s, false, 0.0);
    SpawnFireVortex(runtime, p, s);
    return {};
}

EffectHandle fire_vortex(runtime_t& runtime, const EffectRequest& request) {
    SpawnFireVortex(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle blue_fire_storm(runtime_t& runtime, const EffectRequest& request) {
    SpawnBlueFireStorm(runtime, request.position);
    return {};
}

// The blade's travel time from param1.
//
// Mended: the travel time is a delay of the burst and the lifetime of the
// blade, and an infinite one kept them waiting for ever; NaN and
// infinities travel in no time.
double travel_of(const EffectRequest& request) {
    return DelayFromValue(request.param1());
}

EffectHandle reppa_strike(runtime_t& runtime, const EffectRequest& request) {
    SpawnReppaStrike(runtime, request.position, request.target, ScaleOr(request, 5.0f), true, false,
                     travel_of(request));
    return {};
}

// The pink strike and the magenta drain back from the target.
EffectHandle reppa_strike_drain(runtime_t& runtime, const EffectRequest& request) {
    const double T = travel_of(request);
    SpawnReppaStrike(runtime, request.position, request.target, 5.0f, false, false, T);
    SpawnDrainMagentaDelayed(runtime, request.target, request.position, 1.0f, T);
    return {};
}

// The pink strike and cherry petals falling at the target as it lands.
EffectHandle reppa_strike_petals(runtime_t& runtime, const EffectRequest& request) {
    const double T = travel_of(request);
    const float* const target = request.target;
    SpawnReppaStrike(runtime, request.position, target, 5.0f, false, false, T);
    SpawnSakura(runtime, u"sakura", target, 0.39999998f, 0xF0643296u, 12.0f, 100, target[1] - 5.0f,
                5, 1.5, T);
    return {};
}

EffectHandle reppa_strike_spark_ball(runtime_t& runtime, const EffectRequest& request) {
    SpawnReppaStrikeFromRequest(runtime, true, travel_of(request), request.position, request.target,
                                request.scale[0]);
    return {};
}

// The burst at the target param1 seconds late and three blades flying to
// it, 0.1 s apart, each with its "ef907".
EffectHandle reppa_burst_with_blades(runtime_t& runtime, const EffectRequest& request) {
    const double T = travel_of(request);
    const float s = ScaleOr(request, 5.0f);
    new efEffect::CReppa(runtime, request.target, s, T);
    for (int i = 0; i < 3; ++i)
        SpawnWindStreak(runtime, request.position, request.target, 0.8f * s, 0xC86464C8u, T,
                        0.1 * i);
    for (int i = 0; i < 3; ++i)
        PlaySE(runtime, u"ef907", 100, 0.1 * i);
    return {};
}

EffectHandle reppa_burst(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CReppa(runtime, request.position, ScaleOr(request, 5.0f), 0.0);
    return {};
}

EffectHandle knife_flurry_red(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeFlurryRed(runtime, request.position);
    return {};
}

EffectHandle sakura_whirl(runtime_t& runtime, const EffectRequest& request) {
    SpawnSakuraWhirl(runtime, request.position);
    return {};
}

EffectHandle sakura_flurry(runtime_t& runtime, const EffectRequest& request) {
    SpawnSakuraFlurry(runtime, request.position);
    return {};
}

// Four maple falls of 4 stacked 0.8 apart and 0.1 s apart, and a smoke
// ball of rate 1.5.
EffectHandle maple_falls(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    for (int i = 0; i < 4; ++i) {
        const float at[3] = {p[0], p[1] + 0.8f * static_cast<float>(i), p[2]};
        SpawnMapleFall(runtime, at, 4.0f, 0.1 * i);
    }
    new efEffect::CSmokeBall(runtime, p, 1.5);
    return {};
}

}  // namespace

void WireSquallNumbers(effect_case_table_t& table) {
    table.wire(48, ice_spike_burst);
    table.wire(414, ice_spike_ring);
    table.wire(50, ice_tower);
    table.wire(606, ice_tower);
    table.wire(51, thunder_grid_strike);
    table.wire(52, thunder_grid_by_request<false>);
    table.wire(53, thunder_grid_strike_loud);
    table.wire(54, thunder_grid_by_request<true>);
    table.wire(412, thunder_grid_small);
    table.wire(413, thunder_grid_large);
    table.wire(4, smoke_screen);
    table.wire(601, fire_vortex_pillar);
    table.wire(731, fire_vortex);
    table.wire(732, blue_fire_storm);
    table.wire(63, reppa_strike);
    table.wire(64, reppa_burst_with_blades);
    table.wire(399, reppa_strike_drain);
    table.wire(587, reppa_strike_petals);
    table.wire(588, sakura_whirl);
    table.wire(589, sakura_flurry);
    table.wire(594, maple_falls);
    table.wire(629, reppa_strike_spark_ball);
    table.wire(637, reppa_burst);
    table.wire(726, knife_flurry_red);
}

}  // namespace tavrin::effect
