// The blue fire storm burst and the fire vortex with its spiral track.

#include <cmath>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The bottle fire's spark values: size, speed, count, period and lifetime.
constexpr float kSparkSize = 0.5f;
constexpr float kSparkSpeed = 10.0f;
constexpr std::int32_t kSparkCount = 15;
constexpr double kSparkPeriod = 0.03;
constexpr double kSparkLifetime = 1.5;

// The fire storm and its bottle fire start this late in the vortex.
constexpr double kFireLate = 0.6;

// Ring i of the vortex: a flat cylinder of 3 s shrinking to nothing over
// 0.7 s, 0.1 i s late. Deleted when its mesh cannot be built.
void fire_ring(runtime_t& rt, const float p[3], float s, int i) {
    EffectModelParam param;
    for (int k = 0; k < 3; ++k)
        param.position[k] = p[k];
    param.scale[0] = 3.0f * s;
    param.scale[1] = 0.0f;
    param.scale[2] = 3.0f * s;
    param.angle = 0.0f;
    param.first_colour = 0x50C85032u;
    param.last_colour = 0x78C83232u;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 8.0f;
    param.uv[3] = 1.0f;
    auto* const ring = new CEffectModel(rt, &param, 0.7, 5);
    ring->time = -0.1 * i;
    if (!ring->model.BuildCylinder(32, 0.5f, 1.0f)) {
        delete ring;
        return;
    }
    LoadEffectTexture(rt, ring->texture, u"effect06");
    set_track<3>(ring->scale_track, TrackLerp3, curve_t(CurveLinear), {0.0f, 0.0f, 0.0f});
    set_envelope(ring->alpha_track, 0.4f, 0.9f);
    const float from[4] = {200.0f / 255.0f, 80.0f / 255.0f, 50.0f / 255.0f, 80.0f / 255.0f};
    const float to[4] = {200.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 120.0f / 255.0f};
    ring->model.SetRingColor(from, to, curve_t(CurveLinear));
}

// Puff j of the arm that starts at angle a0: a "smoke_00" puff winding up
// 1.5 turns on a radius of 0.9 s to 5 s high, leaving 0.3 + 0.02 j s late.
void arm_puff(runtime_t& rt, const float p[3], float s, float a0, int j) {
    const float z = (0.3f + 0.15f * draw_u(rt)) * s;
    const float turn = kTwoPi * draw_u(rt);
    CBillboard* const puff =
        register_with(u"smoke_00", new CBillboard(rt, record(p, z, z, 0x64C85032u, turn), 5, 0.8));
    if (puff == nullptr)
        return;
    set_track<3>(puff->position_track, TrackSpiralRise, curve_t(CurveLinear),
                 {a0, 0.9f * s, 5.0f * s});
    set_track<2>(puff->size_track, TrackLerp2, curve_t(CurveRoot2), {1.5f * z, 1.5f * z});
    set_envelope(puff->alpha_track, 0.15f, 0.7f);
    puff->time = -(0.3 + 0.02 * j);
}

}  // namespace

bool TrackSpiralRise(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float*) {
    const float c = curve_of(argument)(age / life);
    const float f = c * c;
    const float angle = 3.0f * kPi * f + first[0];
    out[0] = base[0] + first[1] * std::sin(angle);
    out[1] = base[1] + first[2] * f;
    out[2] = base[2] + first[1] * std::cos(angle);
    return true;
}

void SpawnBlueFireStorm(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnBlueFireStorm", position);
    PlaySE(runtime, u"ef063", 100, 0.0);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef704", 100, 0.0);
    new efEffect::CMolotov(runtime, position, kSparkSize, kSparkSpeed, kSparkCount, 0x786464C8u,
                           0xF03232C8u, kSparkPeriod, kSparkLifetime, 3.5f, 3.5f);
    new efEffect::CFireStorm(runtime, position, true, 1.6f);
}

efEffect::CFireStorm* SpawnFireVortex(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnFireVortex", position, scale);
    runtime_t& rt = runtime;
    const float* const p = position;
    const float s = scale;
    for (int i = 0; i < 5; ++i)
        fire_ring(rt, p, s, i);
    for (int k = 0; k < 3; ++k) {
        const float a0 = static_cast<float>(k) * 2.0943952f;
        for (int j = 0; j < 20; ++j)
            arm_puff(rt, p, s, a0, j);
    }
    PlaySE(rt, u"ef048", 100, 0.0);
    PlaySE(rt, u"ef075", 100, 0.0);
    PlaySE(rt, u"ef063", 100, kFireLate);
    PlaySE(rt, u"ef064", 100, kFireLate);
    PlaySE(rt, u"ef704", 100, kFireLate);
    const float bottle = 0.4375f * s;
    auto* const molotov =
        new efEffect::CMolotov(rt, p, kSparkSize, kSparkSpeed, kSparkCount, 0xA0C85032u,
                               0xC8F0321Fu, kSparkPeriod, kSparkLifetime, bottle, bottle);
    molotov->time = -kFireLate;
    auto* const storm = new efEffect::CFireStorm(rt, p, false, s / 5.0f);
    storm->time = -kFireLate;
    return storm;
}

}  // namespace tavrin::effect
