// The crushing ice crystal: its build in the first step past a 0.01 s
// boundary and its end.

#include <cmath>

#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/crush/dizevu.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Builds an ice crystal with its wind puffs, glitter and cross flashes in one step, then waits out
// its life. CCrushIce acts as the controller: its constructor holds the textures, and Update
// creates the pieces and keeps no pointer to them. The crystal and its glitter are given what
// remains of the effect's life, so they run out together with it. The breaking hangs on the
// model's end hook, not on Update. The `built` flag guards the one-time build and also holds back
// the ending until the build has happened.
constexpr std::uint32_t kIceBlue = 0x006464C8u;

// The crystal: a sphere band of 3 or 4 segments shooting out to (s, 3 s,
// s) along the tilt in the first 0.15 of its life of R; null when its mesh
// cannot be built (the model is gone then).
CEffectModel* crystal(runtime_t& rt, const float P[3], const float tilt[3], float s, double R) {
    EffectModelParam param;
    for (int k = 0; k < 3; ++k) {
        param.position[k] = P[k];
        param.scale[k] = s;
    }
    param.angle = 0.0f;
    param.first_colour = kIceBlue;
    param.last_colour = kIceBlue;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 2.0f;
    param.uv[3] = 3.0f;
    auto* const model = new CEffectModel(rt, &param, R, 5);
    const std::uint32_t segments = sphere_segments(rt);
    // A failed build is undone here, before any track or hook is set. Update ignores the null
    // result, so the puffs, glitter and flashes still appear without the crystal.
    if (!model->model.BuildSphere(segments, 2, 0.0f, kPi)) {
        delete model;
        return nullptr;
    }
    LoadEffectTexture(rt, model->texture, u"ice_00");
    for (int k = 0; k < 3; ++k)
        model->axis[k] = tilt[k];
    // The crystal stands along its tilt, as the ice spikes do.
    model->turn_to_axis = 1;
    model->end_hook = ShatterIceSpike;
    model->end_hook_word = ShatterStrength(5.0f * s);
    model->model.SetRingAlpha(255, -240, curve_t(CurveLinear));
    set_track<1>(model->alpha_track, TrackLerpScalar, curve_t(CurveOne), {1.0f});
    const float a = draw_u(rt);
    const float b = draw_u(rt);
    // Only the first two components move, starting from the (0, 0, 2, 3) given in `param`; draws
    // of 0.5 and 0.5 end at (0.05, 0.2, 2, 3).
    set_track<4>(model->uv_track, TrackLerpRect, curve_t(CurveLinear),
                 {0.1f * a, 0.1f + 0.2f * b, 2.0f, 3.0f});
    // The scale starts at s on all three axes, so only the second one grows, to three times its
    // start.
    set_track<3>(model->scale_track, TrackLerp3, curve_t(CurveRoot2ThreeTwentieths),
                 {s, 3.0f * s, s});
    return model;
}

// A "ball_02" glitter drawn over the scene, fading in over the first 10 %
// and out from 90 %.
void glitter(runtime_t& rt, const float at[3], float half, std::uint32_t colour, double R) {
    CBillboard* const b =
        register_with(u"ball_02", new CBillboard(rt, record(at, half, half, colour), 5, R));
    if (b == nullptr)
        return;
    b->depth_test = 0;
    set_envelope(b->alpha_track, 0.1f, 0.9f);
}

}  // namespace

namespace efEffect {

CCrushIce::CCrushIce(runtime_t& runtime, const float position[3], const float tilt[3],
                     double lifetime, float size, bool last)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      lifetime(lifetime),
      position{position[0], position[1], position[2]},
      tilt{tilt[0], tilt[1], tilt[2]},
      size(size),
      last(last) {
    const call_scope_t reported(runtime, this, "CCrushIce", position, tilt, lifetime, size, last);
    for (const char16_t* key : {u"ice_00", u"cross_00", u"wind_00"})
        hold_texture(runtime, textures, key);
}

bool CCrushIce::Update(double dt) {
    runtime_t& rt = runtime();
    if (PassedMark(0.01)) {
        PlaySE(rt, u"ef376", 100, 0.0);
        PlaySE(rt, u"ef051", 100, 0.0);
    }
    // The step must cross a multiple of 0.01 s: with steps of 0.004 s the third one, from 0.008 to
    // 0.012, has floors 0 and 1 and builds. Later crossings are stopped by `built`.
    if (built == 0 && std::floor(time / 0.01) != std::floor((time - dt) / 0.01)) {
        built = 1;
        const double R = lifetime - time;
        const float s = size;
        const float* const P = position;
        crystal(rt, P, tilt, s, R);
        for (int round = 0; round < 2; ++round) {
            const double W = 0.7 + 0.2 * draw_u(rt);
            // B runs around 3.5 s: a draw of 0.5 gives exactly that, a draw of 0 gives 2.8 s.
            const float B = 3.5f * s * (0.8f + 0.4f * draw_u(rt));
            SpawnWindPuff(rt, P, 0x78FFFFFFu, W, 0.4f * B, B, 2);
            SpawnWindPuff(rt, P, 0x78FFFFFFu, W, 0.2f * B, 0.7f * B, 2);
        }
        for (int round = 0; round < 2; ++round) {
            glitter(rt, P, 0.6f * s, 0x406464C8u, R);
            for (const std::uint32_t colour : {0xA0643296u, 0xA03232C8u}) {
                // The reach matches the crystal's full length of 3 s, which holds only while
                // `tilt` is a unit vector. With s = 0.4 and a draw of 0.5 the glitter sits 0.6 up
                // the axis.
                const float reach = 3.0f * s * draw_u(rt);
                const float at[3] = {P[0] + reach * tilt[0], P[1] + reach * tilt[1],
                                     P[2] + reach * tilt[2]};
                glitter(rt, at, 0.4f * s, colour, R);
            }
            const float reach = 3.0f * s * draw_u(rt);
            const float at[3] = {P[0] + reach * tilt[0], P[1] + reach * tilt[1],
                                 P[2] + reach * tilt[2]};
            const double life = 1.5 + 0.7 * draw_u(rt);
            const float flash = (2.0f + 2.0f * draw_u(rt)) * s;
            SpawnCrossFlash(rt, at, 0xFF6464C8u, life, flash, kQuarterPi, 0.0);
        }
    }
    // An effect that has not built yet stays alive whatever its time, so the closing sounds cannot
    // come before the crystal.
    if (built == 0 || time < lifetime)
        return true;
    if (last) {
        PlaySE(rt, u"ef095", 100, 0.0);
        PlaySE(rt, u"ef376", 100, 0.0);
        // The ice bomb passes 0.6 r for its last crystal, so "ef806" needs a bomb of about r = 1
        // and "ef803" one of about 1.34.
        if (size >= 0.6f)
            PlaySE(rt, u"ef806", 100, 0.0);
        if (size >= 0.8f)
            PlaySE(rt, u"ef803", 100, 0.0);
    }
    return false;
}

}  // namespace efEffect
}  // namespace tavrin::effect
