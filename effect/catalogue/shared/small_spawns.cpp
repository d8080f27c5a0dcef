// The grey smoke, the music note, the ring pillar and their curve.

#include "effect/catalogue/shared/small_spawns.h"

#include <algorithm>
#include <cmath>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Its alpha byte is 160, which CSmoke varies by a random factor for each puff of the burst.
constexpr std::uint32_t kGreySmoke = 0xA0F0F0F0u;

}  // namespace

void SpawnGreySmokePuff(runtime_t& runtime, const float point[3], float size) {
    const call_scope_t reported(runtime, "SpawnGreySmokePuff", point, size);
    SpawnSmokePuff(runtime, nullptr, 0.0, point, kGreySmoke, size);
}

void SpawnGreySmokeBurst(runtime_t& runtime, const float point[3], float size) {
    const call_scope_t reported(runtime, "SpawnGreySmokeBurst", point, size);
    // The callee does the raising by size / 4. Starting at 0.4 leaves about 0.2 s of the smoke's
    // 0.6 s emission span, so the burst is short and opens already wide.
    SpawnSmokeRingRaised(runtime, point, kGreySmoke, size, nullptr, 0.4);
}

void SpawnMusicNote(runtime_t& runtime, const float point[3], std::int32_t note, float size) {
    const call_scope_t reported(runtime, "SpawnMusicNote", point, note, size);
    const float z = (0.8f + 0.2f * draw_u(runtime)) * size;
    // The draw spans π/5 and half of that is taken off, which centres the tilt on zero.
    const float tilt = draw_u(runtime) * 0.62831855f - 0.31415927f;
    // The column is the remainder and the row the quotient: note 6 gives column 2 and row 1, so
    // the cell starts at (0.5, 0.25). Notes outside 0..15 would give coordinates beyond the atlas.
    const float u0 = static_cast<float>(note % 4) * 0.25f;
    const float v0 = static_cast<float>(note / 4) * 0.25f;
    CBillboard* const b =
        register_with(u"musical01", new CBillboard(runtime,
                                                   record(point, z, z, 0xFFFFFFFFu, tilt, 0.0f,
                                                          0.0f, {u0, v0, u0 + 0.25f, v0 + 0.25f}),
                                                   2, 0.8));
    if (b == nullptr)
        return;
    // Between -size and +size, so a note may move down as well as up. This draw and the next are
    // taken only once the note has registered.
    const float bob = (2.0f * draw_u(runtime) - 1.0f) * size;
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurveAbsSin360),
                 {point[0], point[1] + bob, point[2]});
    // The factor applies to the drawn size z, not to the argument, so the swell is 1.1 to 1.5
    // times the note's own size.
    const float pulse = (1.1f + 0.4f * draw_u(runtime)) * z;
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveAbsSin720), {pulse, pulse});
    set_envelope(b->alpha_track, 0.1f, 0.9f);
}

CEffectModel* SpawnRingPillar(runtime_t& runtime, const float point[3], std::uint32_t colour,
                              float radius, float height, float topRadius, std::int32_t layer,
                              double lifetime, double delay) {
    const call_scope_t reported(runtime, "SpawnRingPillar", point, colour, radius, height,
                                topRadius, layer, lifetime, delay);
    EffectModelParam param;
    for (int i = 0; i < 3; ++i) {
        param.position[i] = point[i];
        // The pillar starts with no extent at all and is opened by the scale track.
        param.scale[i] = 0.0f;
    }
    param.angle = 0.0f;
    param.first_colour = colour;
    param.last_colour = colour;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 4.0f;
    param.uv[3] = 1.0f;
    auto* const model = new CEffectModel(runtime, &param, lifetime, layer);
    // On failure the model is still returned, so a non-null result does not prove that the
    // cylinder was built. The texture, the tracks and the delay below are skipped.
    if (!model->model.BuildCylinder(12, topRadius, 1.0f))
        return model;
    LoadEffectTexture(runtime, model->texture, u"effect01");
    // The first colour is cleared both in the base and in the live value so that the two agree.
    // The last colour keeps its alpha, which leaves a gradient along the height.
    model->base.first_colour = with_alpha(model->base.first_colour, 0);
    model->first_colour = with_alpha(model->first_colour, 0);
    set_track<3>(model->scale_track, TrackLerpHop, curve_t(CurveLinear), {radius, height, radius});
    set_track<1>(model->alpha_track, TrackFadeInHoldOut, curve_t(CurveLinear), {0.1f}, {0.9f});
    model->cull = layer != 2 ? 1 : 0;
    // A negative age makes the pillar wait: with a delay of 0.5 it reaches age 0 after half a
    // second.
    model->time = -delay;
    return model;
}

float CurveOvershootSettle(double x) {
    // The factor is 1 / 0.6, so the curve has run its course at x = 0.6 and min holds it there.
    const double y = std::min(1.0, x * static_cast<double>(1.6666667f));
    // Mended: an age before the start took the root of a negative number;
    // the curve starts at 0 there.
    if (y < 0.0)
        return 0.0f;
    if (y < 0.5)
        return static_cast<float>(3.0 * std::sqrt(2.0 * y));
    // Runs from 0 to 1 over the second half. At x = 0.45, y is 0.75 and d is 0.5, which gives 2.5.
    // At y = 0.5 both branches give 3, so the curve has no jump.
    const double d = 2.0 * y - 1.0;
    return static_cast<float>(3.0 - 2.0 * d * d);
}

}  // namespace tavrin::effect
