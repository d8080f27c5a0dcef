// The ice spike burst and the ice tower.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The top byte, the alpha, is 0. The crystal's opacity is set apart from this colour, by the ring
// alpha and the alpha track in crystal().
constexpr std::uint32_t kIceBlue = 0x006464C8u;
constexpr std::uint32_t kWindWhite = 0xC8FFFFFFu;
// Equals the life of the centre crystal, 0.8 - 0.01 * 0, so the closing sounds fall on its end.
// Change it together with the 0.8 in SpawnIceSpikeBurst's loop.
constexpr double kBurstLength = 0.8;

// The crystal: a sphere band of 3 or 4 segments that shoots up to (z, H,
// z) along `axis` in the first 0.15 of its life and shatters at its end.
// Its mesh failing, the model is deleted and nothing more is drawn for it.
void crystal(runtime_t& rt, const float c[3], float z, float H, const float axis[3], float s,
             double T, double delay) {
    // The model starts at z in all three directions; the scale track set last stretches only Y
    // from z to H, so the crystal shoots up without growing wider.
    EffectModelParam param;
    for (int k = 0; k < 3; ++k) {
        param.position[k] = c[k];
        param.scale[k] = z;
    }
    param.angle = 0.0f;
    param.first_colour = kIceBlue;
    param.last_colour = kIceBlue;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 2.0f;
    param.uv[3] = 3.0f;
    auto* const model = new CEffectModel(rt, &param, T, 5);
    // A time below zero holds the model back until `delay` seconds have passed.
    model->time = -delay;
    const std::uint32_t segments = sphere_segments(rt);
    // A failed build returns before the two draws for the texture offset, so every later random
    // value of the burst then shifts too.
    if (!model->model.BuildSphere(segments, 2, 0.0f, kPi)) {
        delete model;
        return;
    }
    LoadEffectTexture(rt, model->texture, u"ice_00");
    model->end_hook = ShatterIceSpike;
    // The strength follows the burst's size and not this crystal's random z, so all nine crystals
    // of a burst shatter alike. With s = 0.5 it is 8.5.
    model->end_hook_word = ShatterStrength(17.0f * s);
    model->model.SetRingAlpha(255, -240, curve_t(CurveLinear));
    set_track<1>(model->alpha_track, TrackLerpScalar, curve_t(CurveOne), {1.0f});
    // The texture slides from (0, 0) to a random offset while its repeat stays at 2 by 3, the
    // values given in param.uv. Draws of 0.5 give an offset of (0.05, 0.2).
    const float u0 = 0.1f * draw_u(rt);
    const float v0 = 0.1f + 0.2f * draw_u(rt);
    set_track<4>(model->uv_track, TrackLerpRect, curve_t(CurveLinear), {u0, v0, 2.0f, 3.0f});
    for (int k = 0; k < 3; ++k)
        model->axis[k] = axis[k];
    // The crystal stands along its axis, as the ice spikes do.
    model->turn_to_axis = 1;
    set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2ThreeTwentieths), {z, H, z});
}

// A "ball_02" glow of (size, size) over the scene, fading in over the
// first 10 % of T and out from 90 %, `delay` seconds late.
void glow(runtime_t& rt, const float at[3], float size, std::uint32_t colour, double T,
          double delay) {
    CBillboard* const b =
        register_with(u"ball_02", new CBillboard(rt, record(at, size, size, colour), 5, T));
    if (b == nullptr)
        return;
    b->time = -delay;
    b->depth_test = 0;
    set_envelope(b->alpha_track, 0.1f, 0.9f);
}

// A pair of white wind puffs (the second smaller), `delay` seconds late.
void wind_pair(runtime_t& rt, const float c[3], double W, float G, double delay) {
    // Each puff is tested on its own, so a refused first one does not stop the second.
    if (CPrimitive* const puff = SpawnWindPuff(rt, c, kWindWhite, W, 0.4f * G, G, 2))
        puff->time = -delay;
    if (CPrimitive* const puff = SpawnWindPuff(rt, c, kWindWhite, W, 0.2f * G, 0.7f * G, 2))
        puff->time = -delay;
}

// The crystal's tilt: the unit vector of a × offset + (0, 14, 0), turned
// about Y by `turn` unless that is exactly 0.
void crystal_axis(const float offset[3], float a, float turn, float out[3]) {
    // The constant 14 keeps the vector from having no length: the burst's offsets all have y = 0.
    // The centre gives (0, 1, 0), upright whatever the tilt. Offset (4, 0, 0) with a = 2.5 gives
    // (10, 14, 0), about (0.58, 0.81, 0) as a unit vector, leaning outwards.
    const D3DXVECTOR3 raw{a * offset[0], a * offset[1] + 14.0f, a * offset[2]};
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &raw);
    // Turning about Y keeps the length at 1 and leaves the upright centre crystal as it is.
    if (turn != 0.0f) {
        D3DXMATRIX M;
        D3DXMatrixRotationY(&M, turn);
        const D3DXVECTOR3 before = unit;
        D3DXVec3TransformNormal(&unit, &before, &M);
    }
    out[0] = unit.x;
    out[1] = unit.y;
    out[2] = unit.z;
}

}  // namespace

// Creates everything at once and lets `delay` hold each part back. The result is the burst's
// length without `delay`, so a caller timing something to its end must add its own delay.
double SpawnIceSpikeBurst(runtime_t& runtime, const float position[3], float size, float wind,
                          float turn, float tilt, float spread, double delay) {
    const call_scope_t reported(runtime, "SpawnIceSpikeBurst", position, size, wind, turn, tilt,
                                spread, delay);
    runtime_t& rt = runtime;
    const float* const p = position;
    const float s = size;
    const float b = spread;
    const float h = 0.5f * b;
    // The centre, four points at distance b along the axes and four diagonal ones nearer in: with
    // b = 4 these lie at (±2, ±2), about 2.83 away.
    const float offsets[9][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, b},  {0.0f, 0.0f, -b},
                                 {b, 0.0f, 0.0f},    {-b, 0.0f, 0.0f}, {h, 0.0f, -h},
                                 {-h, 0.0f, h},      {-h, 0.0f, -h},   {h, 0.0f, h}};
    const float H = 24.0f * s;
    for (int i = 0; i < 9; ++i) {
        const float* const o = offsets[i];
        const float c[3] = {p[0] + o[0], p[1] + o[1], p[2] + o[2]};
        // All crystals start together but live from 0.80 s (the centre) down to 0.72 s (the last),
        // so they shatter one after another, the centre last.
        const double T = 0.8 - 0.01 * i;
        const float z = (0.9f + 0.2f * draw_u(rt)) * 4.0f * s;

        float axis[3];
        crystal_axis(o, tilt, turn, axis);
        crystal(rt, c, z, H, axis, s, T, delay);

        // A wind of 0 or less skips the puffs and their draws. Otherwise each crystal gets two
        // pairs, up to 36 puffs a burst.
        if (wind > 0.0f) {
            for (int k = 0; k < 2; ++k) {
                const double W = 0.7 + 0.2 * draw_u(rt);
                const float G = (0.8f + 0.4f * draw_u(rt)) * 7.0f * wind;
                wind_pair(rt, c, W, G, delay);
            }
        }

        glow(rt, c, 1.2f * z, 0x406464C8u, T, delay);
        for (const std::uint32_t colour : {0xA0643296u, 0xA03232C8u}) {
            // The height is taken straight up from the foot, not along the tilted axis, so on a
            // leaning crystal the glow sits beside it.
            const float at[3] = {c[0], c[1] + draw_u(rt) * H, c[2]};
            glow(rt, at, 0.8f * z, colour, T, delay);
        }

        const float up = draw_u(rt) * H;
        const float at[3] = {c[0], c[1] + up, c[2]};
        // The flash outlasts its crystal, which is gone after at most 0.8 s.
        const double life = 1.5 + 0.7 * draw_u(rt);
        const float flash = (4.0f + 4.0f * draw_u(rt)) * s;
        SpawnCrossFlash(rt, at, 0xFF6464C8u, life, flash, kQuarterPi, delay);
    }
    PlaySE(rt, u"ef376", 100, delay);
    PlaySE(rt, u"ef051", 100, delay);
    PlaySE(rt, u"ef095", 100, delay + kBurstLength);
    PlaySE(rt, u"ef376", 100, delay + kBurstLength);
    return kBurstLength;
}

void SpawnIceTower(runtime_t& runtime, const float position[3], float scale, double delay) {
    const call_scope_t reported(runtime, "SpawnIceTower", position, scale, delay);
    runtime_t& rt = runtime;
    const float* const p = position;
    const float s = scale;
    for (int i = 0; i < 5; ++i) {
        // Four world units a level whatever the scale.
        const float c[3] = {p[0], p[1] + 4.0f * static_cast<float>(i), p[2]};
        // Each level starts 0.1 s after the one below, the top one 0.4 s after the first.
        const double di = delay + 0.1 * i;
        const bool bottom = i == 0;
        // Wind 0 turns off the burst's puffs for each crystal; the loop below adds two pairs for
        // the whole level instead. At scale 1 the bottom burst has size 0.75 and the others 0.5,
        // and the bottom crystals lean out further.
        const double R = SpawnIceSpikeBurst(rt, c, (bottom ? 1.5f : 1.0f) * 0.5f * s, 0.0f,
                                            kQuarterPi, bottom ? 2.5f : 1.0f, 4.0f, di);
        for (int k = 0; k < 2; ++k) {
            const double W = 0.7 + 0.2 * draw_u(rt);
            const float G = (0.8f + 0.4f * draw_u(rt)) * 11.9f * s;
            wind_pair(rt, c, W, G, di + 0.1 * k);
        }
        if (bottom) {
            // For the bottom level di equals `delay`, so R + delay is the moment its centre
            // crystal ends. On another level the sum would need di.
            PlaySE(rt, u"ef806", 100, R + delay);
            PlaySE(rt, u"ef803", 100, R + delay);
        }
    }
}

}  // namespace tavrin::effect
