// The blow numbers: 131, 133 and 156 the upper hits, 609 and 659 the
// larger ones, 130, 132, 134, 135, 150, 151 and 152 their slash, lightning,
// debris and smoke builders; 84, 546 and 550 the rotating hits with their flashes,
// 549 and 551 the rotating hit alone and with dash cones, 544, 582 and 600
// the bursts of flame columns, 554 the rotating dash, 552 the impact wave;
// 575, 576, 137 and 138 the thrust hits, 144 with its marker; 136 and 153 the
// twinkle lines.

#include <array>
#include <cmath>

#include "device/texture/d3d_texture.h"
#include "effect/aliases.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/shared/hit_bursts.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

template <std::uint8_t Smoke, std::uint8_t Variant>
EffectHandle upper_hit(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(new efEffect::CUpperHitEx(runtime, request.position, Smoke, Variant,
                                                          request.rotation[0], request.scale[0]));
}

// A builder of the upper hits' family; its main effect is the number's.
template <CEffect* (*Builder)(runtime_t&, const EffectRequest&)>
EffectHandle builder(runtime_t& runtime, const EffectRequest& request) {
    return ActiveResult(Builder(runtime, request));
}

// The wide slash burst makes rings and streaks only: no effect to hand
// back.
EffectHandle wide_slash_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnUpperSlashBurstWide(runtime, request);
    return {};
}

// The larger upper hits: two rings, a glow, the slash sparks, the impact
// rings and the hit.
struct upper_hit2_t {
    std::uint32_t ring;
    std::uint32_t impact;
    std::uint8_t variant;
};
constexpr upper_hit2_t kUpper609{0x64C86432u, 0xDCC85032u, 0};
constexpr upper_hit2_t kUpper659{0x646464C8u, 0xC85A5AE6u, 1};

template <const upper_hit2_t& Row>
EffectHandle upper_hit2(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", p, 0.4, 3.0f * s, Row.ring, 5))
            ring->time = -0.08 * i;
    }
    SpawnBillboard(runtime, u"circle_04", p, 0.4, 6.0f * s, 0x64FFFFFFu, 5);
    if (Row.variant == 0)
        SpawnStreakHitSparks(runtime, p, s, 0.0f, 0.0);
    else
        SpawnStreakHitSparks3(runtime, p, s, 0.0f);
    SpawnImpactRings(runtime, p, Row.impact, s, 2, 1.0f, 0.0);
    new efEffect::CUpperHitEx2(runtime, p, Row.variant, s);
    return {};
}

// A rotating hit of 0.3 s, blue, and eight blue flashes round the point.
EffectHandle rotate_hit_flashes(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    new efEffect::CRotateHit(runtime, p, 0xC86464C8u, 0.3, s);
    constexpr float kAround[8][2] = {{5.0f, 5.0f},  {5.0f, 0.0f},   {5.0f, -5.0f}, {-5.0f, 5.0f},
                                     {-5.0f, 0.0f}, {-5.0f, -5.0f}, {0.0f, 5.0f},  {0.0f, -5.0f}};
    for (const auto& offset : kAround) {
        const float at[3] = {p[0] + offset[0], p[1] + 0.25f * s, p[2] + offset[1]};
        const float rotation = spawn::kTwoPi * spawn::draw_u(runtime);
        SpawnBlueHitFlash(runtime, at, 0.5f * s, rotation);
    }
    for (const char16_t* key : {u"ef810", u"ef061", u"ef014"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

EffectHandle rotate_hit_wide(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CRotateHit(runtime, request.position, 0xC86464C8u, 0.3, 15.0f);
    for (const char16_t* key : {u"ef060", u"ef061", u"ef073", u"ef810"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

// 550: the wide rotating hit in red with two of its sounds.
EffectHandle rotate_hit_wide_red(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CRotateHit(runtime, request.position, 0xC8C83232u, 0.3, 15.0f);
    for (const char16_t* key : {u"ef073", u"ef810"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

EffectHandle rotate_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateHitAt(runtime, request.position);
    return {};
}

EffectHandle dash_and_rotate(runtime_t& runtime, const EffectRequest& request) {
    const float a = request.rotation[0];
    const float along[3] = {std::sin(a), 0.0f, std::cos(a)};
    SpawnSpinCylinder(runtime, request.position, along, 0.05);
    SpawnRotateHitAt(runtime, request.position);
    return {};
}

template <std::uint8_t Flag>
EffectHandle rotate_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateHitSE(runtime, request.position, Flag);
    return {};
}

// The sixteen points of the 20 × 20 square round the point, 5 apart,
// going round from (10, 0) toward -z.
constexpr std::array<std::array<float, 2>, 16> kSquare{{{10.0f, 0.0f},
                                                        {10.0f, -5.0f},
                                                        {10.0f, -10.0f},
                                                        {5.0f, -10.0f},
                                                        {0.0f, -10.0f},
                                                        {-5.0f, -10.0f},
                                                        {-10.0f, -10.0f},
                                                        {-10.0f, -5.0f},
                                                        {-10.0f, 0.0f},
                                                        {-10.0f, 5.0f},
                                                        {-10.0f, 10.0f},
                                                        {-5.0f, 10.0f},
                                                        {0.0f, 10.0f},
                                                        {5.0f, 10.0f},
                                                        {10.0f, 10.0f},
                                                        {10.0f, 5.0f}}};

// Thirty-two flame columns twice round the square, then the burst.
EffectHandle square_burst(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    for (int i = 0; i < 32; ++i) {
        const auto& o = kSquare[static_cast<std::size_t>(i % 16)];
        const float at[3] = {p[0] + o[0], p[1], p[2] + o[1]};
        SpawnFlameColumn(runtime, at, 0, 3.0f, 6.0f, 0, 0.3, -(0.04 + 0.016 * i));
    }
    SpawnRotateHitSE(runtime, p, 0);
    return {};
}

EffectHandle rotate_dash(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateHitCylinder(runtime, request.position, request.rotation[0]);
    return {};
}

// The wave: three flat rings 0.1 s apart, the first at once.
EffectHandle wave_impact(runtime_t& runtime, const EffectRequest& request) {
    PlaySE(runtime, u"ef073", 100, 0.0);
    auto* const wave = new efEffect::CWaveImpact(runtime);
    // Built in place: the ring record as InitWaveImpactRing sets it, the
    // first ring at once.
    InitWaveImpactRing(*wave, 0.4, 0.1, request.position, request.scale[0], 0x4B6464C8u,
                       0x5AC86432u, 3);
    KeepField(runtime, "ringLifetime", wave->ringLifetime);
    KeepField(runtime, "period", wave->period);
    KeepField(runtime, "position", wave->position);
    KeepField(runtime, "radius", wave->radius);
    KeepField(runtime, "inner", wave->inner);
    KeepField(runtime, "outer", wave->outer);
    KeepField(runtime, "ringCount", wave->ringCount);
    SpawnCylinderModelFade(runtime, wave->position, wave->inner, wave->radius, wave->outer, 1.0f,
                           wave->ringLifetime);
    SetField(runtime, "ringsMade", wave->ringsMade, 1);
    return {};
}

// Along the normalised direction (sin a, 0, cos a).
// 575 plain, 576 blue.
template <std::uint8_t Blue>
EffectHandle thrust(runtime_t& runtime, const EffectRequest& request) {
    const float a = request.rotation[0];
    const float along[3] = {std::sin(a), 0.0f, std::cos(a)};
    new efEffect::CHitThrust2(runtime, request.position, along, Blue, request.scale[0]);
    return {};
}

EffectHandle poison_thrust(runtime_t& runtime, const EffectRequest& request) {
    SpawnPoisonStreaks(runtime, request);
    const float along[3] = {request.rotation[0], 0.0f, 0.0f};
    return EffectHandle::Active(
        new efEffect::CHitThrust2(runtime, request.position, along, 0, request.scale[0] * 0.5f));
}

EffectHandle ice_thrust(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnIceThrust(runtime, request));
}

// The spiral of spark balls, the poison thrust and the marker of its
// rectangle, which comes back.
EffectHandle marked_thrust(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    const float a = request.rotation[0];
    SpawnSparkBallSpiral(runtime, p, s, a * 1.5707964f, 1.0f, true, 1.4f, s * 1.5f, false, false);
    SpawnPoisonStreaks(runtime, request);
    const float along[3] = {a, 0.0f, 0.0f};
    new efEffect::CHitThrust2(runtime, p, along, 0, s * 0.5f);
    return EffectHandle::Active(new efEffect::CFlareBurst(runtime, p, 0.6, request.time, a, s));
}

}  // namespace

void WireBlowNumbers(effect_case_table_t& table) {
    table.wire(130, builder<SpawnUpperSlashBurst>);
    table.wire(150, builder<SpawnUpperSlashBurst>);
    table.wire(131, upper_hit<1, 1>);
    table.wire(132, wide_slash_burst);
    table.wire(133, upper_hit<0, 1>);
    table.wire(134, builder<SpawnDebrisBurst>);
    table.wire(135, builder<SpawnThrustSmokeLine>);
    table.wire(152, builder<SpawnThrustSmokeLine>);
    table.wire(151, builder<SpawnUpperLightningBurst>);
    table.wire(156, upper_hit<0, 0>);
    table.wire(609, upper_hit2<kUpper609>);
    table.wire(659, upper_hit2<kUpper659>);
    table.wire(84, rotate_hit_flashes);
    table.wire(546, rotate_hit_wide);
    table.wire(550, rotate_hit_wide_red);
    table.wire(549, rotate_hit);
    table.wire(551, dash_and_rotate);
    table.wire(544, rotate_burst<0>);
    table.wire(600, rotate_burst<1>);
    table.wire(582, square_burst);
    table.wire(554, rotate_dash);
    table.wire(552, wave_impact);
    table.wire(575, thrust<0>);
    table.wire(576, thrust<1>);
    table.wire(137, poison_thrust);
    table.wire(138, ice_thrust);
    table.wire(144, marked_thrust);
    table.wire(136, builder<SpawnUpperTwinkleLine>);
    table.wire(153, builder<SpawnUpperTwinkleLine>);
}

}  // namespace tavrin::effect
