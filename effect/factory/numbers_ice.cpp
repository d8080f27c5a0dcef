// The ice numbers: 99 and 145 a row of ice needles, 149 the large ice
// burst, 100 a held blizzard (each made unregistered and activated by the
// case before it hands it back); 685, 686, 701 and 702 the blizzards' spawn forms, 682 the snow
// vortex; 107 the black hole (handed back active), 128 the orb sphere and
// 692 the orb ring.

#include "effect/aliases.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle ice_needle(runtime_t& runtime, const EffectRequest& request) {
    return ActiveResult(SpawnIceNeedle(runtime, request));
}

EffectHandle ice_special(runtime_t& runtime, const EffectRequest& request) {
    return ActiveResult(SpawnIceSpecial(runtime, request));
}

// A held blizzard one nearer in z with a ring, radius and spread s, for p1
// seconds from t0.
EffectHandle held_blizzard(runtime_t& runtime, const EffectRequest& request) {
    const float at[3] = {request.position[0], request.position[1], request.position[2] - 1.0f};
    auto* const blizzard = new efEffect::CBlizzard(
        runtime, at, 0, 0, request.param1(), request.time, request.scale[0], request.scale[0]);
    for (const char16_t* key : {u"ef077b", u"ef117c", u"ef121"})
        PlaySE(runtime, key, 100, 0.0);
    return ActiveResult(blizzard);
}

EffectHandle blizzard(runtime_t& runtime, const EffectRequest& request) {
    SpawnBlizzardCircle(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle blizzard_double(runtime_t& runtime, const EffectRequest& request) {
    SpawnBlizzardCircleSE(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle blizzard_silent(runtime_t& runtime, const EffectRequest& request) {
    SpawnBlizzardPlain(runtime, request.position, request.scale[0]);
    return {};
}

// Two registered blizzards without rings or sounds, 3 s long.
EffectHandle blizzard_pair(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    for (int i = 0; i < 2; ++i)
        new efEffect::CBlizzard(runtime, request.position, 1, 1, 3.0, 0.0, 8.0f * s,
                                12.0f * s * (1.0f + 0.3f * static_cast<float>(i)));
    return {};
}

EffectHandle snow_vortex(runtime_t& runtime, const EffectRequest& request) {
    SpawnIceBlast(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle black_hole(runtime_t& runtime, const EffectRequest& request) {
    auto* const hole = new efEffect::CBlackHole(runtime, request.position, request.time,
                                                request.scale[0], request.param1());
    for (const char16_t* key : {u"ef146b", u"ef153", u"ef931", u"ef940", u"ef077b"})
        PlaySE(runtime, key, 100, 0.0);
    return EffectHandle::Active(hole);
}

EffectHandle orb_sphere(runtime_t& runtime, const EffectRequest& request) {
    SpawnOrbSphere(runtime, request.position, request.variant, request.scale[0]);
    return {};
}

EffectHandle orb_ring(runtime_t& runtime, const EffectRequest& request) {
    SpawnElementOrbs(runtime, request.position, request.variant, request.scale[0]);
    return {};
}

}  // namespace

void WireIceNumbers(effect_case_table_t& table) {
    table.wire(99, ice_needle);
    table.wire(145, ice_needle);
    table.wire(149, ice_special);
    table.wire(100, held_blizzard);
    table.wire(685, blizzard);
    table.wire(686, blizzard_double);
    table.wire(701, blizzard_pair);
    table.wire(702, blizzard_silent);
    table.wire(682, snow_vortex);
    table.wire(107, black_hole);
    table.wire(128, orb_sphere);
    table.wire(692, orb_ring);
}

}  // namespace tavrin::effect
