// The lightning numbers: 36 and 489, 510 the thunder balls, 102, 127, 342,
// 343 and 681 the thunder volts, 103 the lightning spray, 104 and 384 the
// railgun, 538 to 540 the thunder storms; 105 the planet spark (handed back
// unregistered) with its first thunder beam, 242 the double whirl with a
// thunder beam.

#include <cmath>

#include "effect/aliases.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/element_colours.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/thunder/thunder_beam.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {
namespace {

EffectHandle thunder_ball(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderBall(runtime, request.position, 1, 0.5, request.scale[0] * 1.1f + 7.0f, 0.7f);
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
    return {};
}

template <std::uint8_t Tinted>
EffectHandle sky_volt(runtime_t& runtime, const EffectRequest& request) {
    const float ground[3] = {request.position[0], 0.3f, request.position[2] - 1.0f};
    return EffectHandle::Active(new efEffect::CThunderVolt(
        runtime, ground, Tinted, request.param1(), request.time, request.scale[0]));
}

EffectHandle small_volt(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CThunderVolt(runtime, request.position, 0, request.param1(), request.time,
                               request.scale[0] * 2.0f / 3.0f);
    return {};
}

// The spray's volt is made unregistered (the row's flag 0); the number
// hands it back active.
EffectHandle lightning_spray(runtime_t& runtime, const EffectRequest& request) {
    return ActiveResult(SpawnLightningSpray(runtime, request, 0));
}

EffectHandle railgun(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnRailgun(runtime, request));
}

EffectHandle railgun_unreturned(runtime_t& runtime, const EffectRequest& request) {
    SpawnRailgun(runtime, request);
    return {};
}

// A hit in element 4's third palette with a small volt, all p1 late.
EffectHandle element_volt(runtime_t& runtime, const EffectRequest& request) {
    std::uint32_t c1 = 0;
    std::uint32_t c2 = 0;
    std::uint32_t c3 = 0;
    std::uint32_t c4 = 0;
    ElementColourSetC(4, &c1, &c2, &c3, &c4);
    const float* const p = request.position;
    const float s = request.scale[0];
    const float p1 = request.param1();
    const float third = 5.0f / 3.0f;
    SpawnHitBurst(runtime, p, c3, third * s, p1);
    SpawnBallStreaks(runtime, p, c1, 0.15f, third * 1.1f * s, 8, 0.6, p1);
    SpawnCircleFlash(runtime, p, third * 0.8f * s, c2, p1);
    new efEffect::CThunderVolt(runtime, p, 0, p1, request.time, 2.0f / 3.0f * s);
    PlaySE(runtime, u"ef933", 100, p1);
    PlaySE(runtime, u"ef931", 100, p1);
    return {};
}

// Sixteen small volts scattered within 5 s of the position, each up to
// 1.2 s late, on the fixed random layout.
EffectHandle volt_rain(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    const float p1 = request.param1();
    {
        const fixed_random_layout_t layout(runtime);
        for (int i = 0; i < 16; ++i) {
            const float theta = spawn::kTwoPi * spawn::draw_u(runtime);
            const float r = 5.0f * s * std::sqrt(spawn::draw_u(runtime));
            const float late = 1.2f * spawn::draw_u(runtime);
            const float at[3] = {p[0] + r * std::cos(theta), p[1], p[2] + r * std::sin(theta)};
            auto* const volt = new efEffect::CThunderVolt(runtime, at, 0, p1, 0.0, 2.0f / 3.0f * s);
            volt->time = -static_cast<double>(late);
            PlaySE(runtime, u"ef933", 100, p1 + late);
            PlaySE(runtime, u"ef931", 100, p1 + late);
        }
    }
    PlaySE(runtime, u"ef930", 100, p1);
    return {};
}

EffectHandle thunder_flash_3(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderBallSE(runtime, request.position, 3.0f);
    return {};
}

EffectHandle thunder_flash(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderBallSE(runtime, request.position, request.scale[0]);
    return {};
}

// A storm of the bolt size and ring size, 40 high, with its sounds.
struct storm_t {
    float size;
    float ringSize;
    std::int32_t sounds;  // how many of "ef153", "ef931", "ef930", "ef803"
};

constexpr storm_t kStorm538{0.65f, 0.65f, 2};
constexpr storm_t kStorm539{0.9f, 0.95f, 3};
constexpr storm_t kStorm540{1.25f, 1.35f, 4};

template <const storm_t& Row>
EffectHandle storm(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CThunder(runtime, request.position, 40.0f, Row.size, Row.ringSize);
    const char16_t* const keys[] = {u"ef153", u"ef931", u"ef930", u"ef803"};
    for (std::int32_t i = 0; i < Row.sounds; ++i)
        PlaySE(runtime, keys[i], 100, 0.0);
    return {};
}

// The planet spark over the camera's look-at point (the request's own x
// and y without a device owner), one nearer in z, its time t0; handed back
// unregistered.
EffectHandle planet_spark(runtime_t& runtime, const EffectRequest& request) {
    float centre[3] = {request.position[0], request.position[1], request.position[2] - 1.0f};
    device_camera_t camera;
    if (runtime.device() != nullptr && runtime.device()->camera(camera)) {
        centre[0] = camera.look_at.x;
        centre[1] = camera.look_at.y;
    }
    // Built in place: the spark with its billboard, its first beam, which
    // it counts.
    auto* const spark = new efEffect::CPlanetThunderSpark(runtime, centre, request.time);
    EffectHandle handle = EffectHandle::Inactive(spark);
    new efEffect::CThunderBeam(runtime, centre, 0.4f, 20.0f, 0.0f, false, false, 1.2);
    SetField(runtime, "beamsStarted", spark->beamsStarted, 1);
    for (const char16_t* key : {u"ef075", u"ef077b", u"ef940"})
        PlaySE(runtime, key, 100, 0.0);
    return handle;
}

// The double whirl and a blue thunder beam of plain bolts, its radius
// 20 / 14 of the scale, living 1 s.
EffectHandle whirl_beam(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnRotateAttackDouble(runtime, request.position, s);
    new efEffect::CThunderBeam(runtime, request.position, 0.35f, s * 20.0f / 14.0f, 0.0f, true,
                               true, 1.0);
    for (const char16_t* key : {u"ef146b", u"ef153", u"ef931", u"ef803"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

}  // namespace

void WireThunderNumbers(effect_case_table_t& table) {
    table.wire(36, thunder_ball);
    table.wire(102, sky_volt<0>);
    table.wire(127, sky_volt<1>);
    table.wire(342, small_volt);
    table.wire(343, element_volt);
    table.wire(681, volt_rain);
    table.wire(103, lightning_spray);
    table.wire(104, railgun);
    table.wire(384, railgun_unreturned);
    table.wire(489, thunder_flash_3);
    table.wire(510, thunder_flash);
    table.wire(538, storm<kStorm538>);
    table.wire(539, storm<kStorm539>);
    table.wire(540, storm<kStorm540>);
    table.wire(105, planet_spark);
    table.wire(242, whirl_beam);
}

}  // namespace tavrin::effect
