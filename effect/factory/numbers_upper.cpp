// The rising pillars (41-43, 45, 148, 350-354, 458, 460, 660, 661, 729),
// the thrusts (90, 189, 191, 231-233, 249, 259-261, 385, 667, 668), the
// drain orbs (72, 81, 82, 155, 311, 313, 315, 316, 567) and the rising
// motes (83, 312, 314, 403, 453).

#include <cmath>
#include <cstdint>

#include "effect/aliases.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

using spawn::draw_u;
using spawn::kTwoPi;

// The pillars.

template <efEffect::CUpper* (*Spawn)(runtime_t&, const float*, float)>
EffectHandle upper_spawn(runtime_t& runtime, const EffectRequest& request) {
    // The spawner is a template argument, so each wired number gets a function of its own with the
    // handler signature. The CUpper pointer it returns is dropped, and the caller gets an empty
    // handle.
    Spawn(runtime, request.position, request.scale[0]);
    return {};
}

// One pillar of height scale 1 with its sounds.
template <std::uint32_t Colour, std::int32_t Layer>
EffectHandle upper(runtime_t& runtime, const EffectRequest& request) {
    // Colour and layer are fixed at compile time by the wiring below, so the request supplies just
    // the position and the scale.
    new efEffect::CUpper(runtime, request.position, request.scale[0], Colour, 1.0f, true, Layer);
    return {};
}

// 458: a silent red pillar and an orange one with sounds, and two smoke
// puffs.
EffectHandle upper_pair_smoke(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    // The flag before the layer turns the pillar's sounds on. It is false here and true on the
    // next pillar, so the pair sounds once instead of doubling up at the same moment.
    new efEffect::CUpper(runtime, p, s, 0xC8C83232u, 1.0f, false, 5);
    new efEffect::CUpper(runtime, p, s, 0xC8C85032u, 1.0f, true, 5);
    for (int i = 0; i < 2; ++i)
        SpawnSmokeDrift(runtime, p, 0xA0F0F0F0u, 2.0f * s, nullptr, 0.4);
    return {};
}

// A counterpart of upper_spawn for spawners that return void. A function pointer given as a
// template argument must match the declared return type, so the two kinds cannot share one
// template.
template <void (*Spawn)(runtime_t&, const float*, float)>
EffectHandle at_scale(runtime_t& runtime, const EffectRequest& request) {
    Spawn(runtime, request.position, request.scale[0]);
    return {};
}

// The thrusts.

EffectHandle thrust_along_angle(runtime_t& runtime, const EffectRequest& request) {
    const float a = request.rotation[0];
    // The angle is in radians and turns in the ground plane: 0 points along +z and a quarter turn
    // along +x. Sine and cosine of the same angle keep the direction at unit length.
    const float d[3] = {std::sin(a), 0.0f, std::cos(a)};
    SpawnThrust(runtime, request.position, request.scale[0], 0.0, d);
    return {};
}

// These spawners take the bare angle, so no direction vector is built here as it is for number 90.
template <void (*Spawn)(runtime_t&, const float*, float, float)>
EffectHandle at_angle(runtime_t& runtime, const EffectRequest& request) {
    Spawn(runtime, request.position, request.scale[0], request.rotation[0]);
    return {};
}

// 249: ten thrusts from random points half a scale round the position,
// each along its own direction, 0.1 s apart.
EffectHandle thrust_scatter(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (int i = 0; i < 10; ++i) {
        // Both angles run over a full turn. Each pass draws the elevation first and the azimuth
        // second, so swapping the two lines would change the layout that a given random sequence
        // produces.
        const float elevation = kTwoPi * draw_u(runtime);
        const float azimuth = kTwoPi * draw_u(runtime);
        float d[3];
        DirectionFromAngles(elevation, azimuth, d);
        // The offset uses the same d that is passed on as the thrust's direction, so each thrust
        // points outward from the centre. At scale 4 the offset is 2 times d.
        const float at[3] = {p[0] + 0.5f * s * d[0], p[1] + 0.5f * s * d[1],
                             p[2] + 0.5f * s * d[2]};
        // The delay grows with the index: the first thrust starts at once and the tenth 0.9 s
        // later.
        SpawnThrust(runtime, at, s, 0.1 * i, d);
    }
    return {};
}

// 385: red glows along the angle, two streak bursts and a red thrust.
EffectHandle thrust_red_burst(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    const float a = request.rotation[0];
    const float d[3] = {std::sin(a), 0.0f, std::cos(a)};
    // Two glows of the same size and colour. A negative start time holds the second back by 0.08
    // s. The spawner can hand back null, so the time is set only on a glow that exists.
    for (const double late : {0.0, 0.08}) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(runtime, u"circle_11", p, 0.4, 2.0f * s, 0x64FF6446u, d))
            glow->time = -late;
    }
    // Twice the size of the pair above and not delayed, so its pointer is not needed.
    SpawnGlowPrimitive(runtime, u"circle_04", p, 0.4, 4.0f * s, 0x64C86432u, d);
    SpawnSparkStreakBurst(runtime, p, 2.0f * s, 0);
    SpawnSparkStreakBurst(runtime, p, s, 0x00C83232u);
    // The last flag picks the colour: false gives the red thrust here, true the blue one of number
    // 667. The length factor is half the scale in both.
    new efEffect::CHitThrust3(runtime, p, d, 0.5f * s, false);
    for (const char16_t* key : {u"ef704", u"ef933", u"ef061", u"sb006"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

// 667: a blue thrust along the request's whole rotation.
EffectHandle thrust_blue_along_rotation(runtime_t& runtime, const EffectRequest& request) {
    // The three rotation values go in where number 385 passes its computed direction, so for this
    // number they are read as a direction vector and not as an angle in the first element.
    new efEffect::CHitThrust3(runtime, request.position, request.rotation, 0.5f * request.scale[0],
                              true);
    PlaySE(runtime, u"ef704", 100, 0.0);
    PlaySE(runtime, u"ef044", 100, 0.0);
    return {};
}

EffectHandle thrust_blue_rotation(runtime_t& runtime, const EffectRequest& request) {
    // Hands over the whole rotation array, unlike the at_angle numbers, which pass the first
    // element alone.
    SpawnThrustBlue(runtime, request.position, request.scale[0], request.rotation);
    return {};
}

// The drains: from the position onto the target, at the scale (a third
// of it with `Thirds`).

template <void (*Spawn)(runtime_t&, const float*, const float*, float), int Thirds>
EffectHandle drain(runtime_t& runtime, const EffectRequest& request) {
    // Thirds is an int used as a yes or no, with any nonzero value meaning yes. A request scale of
    // 6 gives 2 with it and 6 without.
    const float s = Thirds ? request.scale[0] / 3.0f : request.scale[0];
    Spawn(runtime, request.position, request.target, s);
    return {};
}

// For drain spawners with an extra double at the end. It is fixed at 0.0 here, so nothing from the
// request reaches that argument.
template <void (*Spawn)(runtime_t&, const float*, const float*, float, double), int Thirds>
EffectHandle drain_delayed(runtime_t& runtime, const EffectRequest& request) {
    const float s = Thirds ? request.scale[0] / 3.0f : request.scale[0];
    Spawn(runtime, request.position, request.target, s, 0.0);
    return {};
}

// The spawner gets the whole request and picks out the values it needs itself, so no scale is
// divided here.
EffectHandle drain_request(runtime_t& runtime, const EffectRequest& request) {
    SpawnDrainFromRequest(runtime, request);
    return {};
}

// The motes: `Double` twice the scale.
template <std::uint32_t Colour, bool Double>
EffectHandle motes(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // A request scale of 3 gives 6 with Double set and 3 without. The choice is made at compile
    // time for each wired number.
    SpawnRisingMotes(runtime, request.position, Double ? s * 2.0f : s, Colour, 5);
    return {};
}

EffectHandle motes_with_sound(runtime_t& runtime, const EffectRequest& request) {
    SpawnRisingMotes(runtime, request.position, request.scale[0], 0xC8C83232u, 5);
    PlaySE(runtime, u"ef098", 100, 0.0);
    return {};
}

EffectHandle motes_orange(runtime_t& runtime, const EffectRequest& request) {
    // Doubles the scale as motes does with Double set, but passes no colour, since this spawner
    // takes none.
    SpawnRisingMotesOrange(runtime, request.position, request.scale[0] * 2.0f);
    return {};
}

}  // namespace

// Several numbers share one handler, so a change to a handler or spawner reaches all of them: 45
// and 148, for instance, or 189, 231 and 259. Numbers 43 and 352 name the same colour and layer
// and so behave alike, as do 44 and 354.
void WireUpperNumbers(effect_case_table_t& table) {
    table.wire(41, upper_spawn<SpawnUpperOrange>);
    table.wire(42, upper_spawn<SpawnUpperRed>);
    table.wire(43, upper<0xC8643296u, 5>);
    table.wire(44, upper<0xC83232C8u, 5>);
    // 85 and 86 differ in the layer alone, 5 against 2, and so do 350 and 661.
    table.wire(85, upper<0xC8000000u, 5>);
    table.wire(86, upper<0xC8000000u, 2>);
    table.wire(45, upper_spawn<SpawnUpperWhite>);
    table.wire(148, upper_spawn<SpawnUpperWhite>);
    table.wire(350, upper<0xC8C83232u, 5>);
    table.wire(351, upper<0xC8C86432u, 5>);
    table.wire(352, upper<0xC8643296u, 5>);
    table.wire(353, upper<0xC864F064u, 5>);
    table.wire(354, upper<0xC83232C8u, 5>);
    table.wire(458, upper_pair_smoke);
    table.wire(460, at_scale<SpawnUpperTriple>);
    table.wire(660, upper<0xC832C832u, 5>);
    table.wire(661, upper<0xC8C83232u, 2>);
    table.wire(729, at_scale<SpawnUpperTripleLow>);

    table.wire(90, thrust_along_angle);
    table.wire(189, at_angle<SpawnThrustAtAngle>);
    table.wire(231, at_angle<SpawnThrustAtAngle>);
    table.wire(259, at_angle<SpawnThrustAtAngle>);
    table.wire(191, at_angle<SpawnThrustBlueAtAngle>);
    table.wire(232, at_angle<SpawnThrustBlueAtAngle>);
    table.wire(260, at_angle<SpawnThrustBlueAtAngle>);
    table.wire(233, at_angle<SpawnThrustBlueVolt>);
    table.wire(261, at_angle<SpawnThrustBlueVolt>);
    table.wire(249, thrust_scatter);
    table.wire(385, thrust_red_burst);
    table.wire(667, thrust_blue_along_rotation);
    table.wire(668, thrust_blue_rotation);

    table.wire(72, drain<SpawnDrainMagenta, 0>);
    table.wire(81, drain_delayed<SpawnDrainBlueDelayed, 0>);
    table.wire(82, drain_delayed<SpawnDrainMagentaDelayed, 0>);
    table.wire(155, drain_request);
    // 311 and 313 repeat 81 and 82 at a third of the scale.
    table.wire(311, drain_delayed<SpawnDrainBlueDelayed, 1>);
    table.wire(313, drain_delayed<SpawnDrainMagentaDelayed, 1>);
    table.wire(315, drain<SpawnDrainBlue, 1>);
    table.wire(316, drain<SpawnDrainMagenta, 1>);
    table.wire(567, drain_delayed<SpawnDrainGreen, 0>);

    table.wire(83, motes<0xC8643296u, false>);
    table.wire(312, motes<0xC83232C8u, true>);
    table.wire(314, motes_orange);
    table.wire(403, motes<0xC8969632u, false>);
    table.wire(453, motes_with_sound);
}

}  // namespace tavrin::effect
