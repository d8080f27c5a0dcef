// The ice spike bursts (48, 414) and towers (50, 606), the thunder grids
// (51-54, 412, 413).

#include <cmath>

#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/squall/squall.h"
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
    const std::int32_t n = CountFromValue(request.param1());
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
}

}  // namespace tavrin::effect
