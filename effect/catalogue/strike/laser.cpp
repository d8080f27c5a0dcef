// The laser: a scrolling beam with rings and flame cylinders at its source.

#include <cmath>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr double kPairPeriod = 0.05;
constexpr double kPairEnd = 0.9;  // of the duration

}  // namespace

namespace efEffect {

// Builds the beam itself; the rings and flames at the source are left to Update. The direction is
// a horizontal unit vector: angle 0 points along +Z and a quarter turn along +X.
CLaser::CLaser(runtime_t& runtime, const float position[3], float scale, std::uint32_t unused,
               double duration, float angle, float length)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration),
      position{position[0], position[1], position[2]},
      direction{std::sin(angle), 0.0f, std::cos(angle)},
      length(length),
      scale(scale) {
    const call_scope_t reported(runtime, this, "CLaser", position, scale,
                                static_cast<std::int32_t>(unused), duration, angle, length);
    // Mended: the texture's height length / scale × 0.25 was infinite (or
    // NaN) for a beam of scale 0; such a beam has no width, its height is 0.
    const float v = scale != 0.0f ? length / scale * 0.25f : 0.0f;
    CPrimitive* const beam =
        register_with(u"beam_02", new CPrimitive(runtime,
                                                 record(position, 0.0f, length, 0xFFFFFFFFu, 0.0f,
                                                        0.0f, 1.0f, {0.75f, 0.0f, 1.0f, v}),
                                                 5, 1, direction, duration));
    // Without a beam there is nothing to animate, but the effect lives on and Update still makes
    // its pairs.
    if (beam == nullptr)
        return;
    // The length is the same at start and target, so the beam opens and closes in width alone, up
    // to half the scale.
    set_track<2>(beam->size_track, TrackLerp2, curve_t(CurveRise5Fall90), {0.5f * scale, length});
    set_track<4>(beam->uv_track, TrackRate4, curve_t(CurveLinear), {0.0f, -5.0f, 0.0f, -5.0f});
    beam->face_camera = 1;
}

// Makes ring and flame pairs at a period of 0.05 during the first nine tenths of the duration,
// then idles until the duration is over.
bool CLaser::Update(double dt) {
    const double from = time - dt;
    const double last = kPairEnd * duration;
    if (from < last) {
        const std::uint32_t n = EmissionCount(time, dt, kPairPeriod);
        // The second condition stops a long step from emitting past the end. With duration 2 the
        // end is 1.8: a step from 1.72 with a count of 4 makes pairs for 1.72 and 1.77, and 1.82
        // is refused.
        for (std::uint32_t k = 0; k < n && from + kPairPeriod * k <= last; ++k)
            pair();
    }
    return time < duration;
}

// One ring and one flame cylinder, both sized from 0.8 of the beam's scale. The ring's failure
// does not hold back the flame.
void CLaser::pair() {
    runtime_t& rt = runtime();
    const float z = 0.8f * scale;
    CPrimitive* const ring = register_with(
        u"circle_02",
        new CPrimitive(rt, record(position, 0.0f, 0.0f, 0x78C86432u), 5, 1, direction, 0.3));
    if (ring != nullptr) {
        set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRoot4), {1.1f * z, 1.1f * z});
        set_envelope(ring->alpha_track, 0.0f, 0.7f);
        ring->face_camera = 1;
    }
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = position[i];
    param.scale[0] = 0.7f * z;
    param.scale[1] = 4.0f * z;
    param.scale[2] = 0.7f * z;
    param.angle = draw_u(rt) * kTwoPi;
    param.first_colour = param.last_colour = 0x64C86432u;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 3.0f;
    param.uv[3] = 1.0f;
    auto* const flame = new CEffectModel(rt, &param, 0.3, 5);
    // A flame whose cylinder cannot be built is left without texture or tracks.
    if (!flame->model.BuildCylinder(12, 1.5f, 1.0f))
        return;
    LoadEffectTexture(rt, flame->texture, u"effect09");
    // Clears the alpha and keeps the RGB, so the flame fades in from nothing.
    flame->base.first_colour &= 0x00FFFFFFu;
    // The flame widens while its height collapses: for scale 10 it goes from 5.6 wide and 32 high
    // to 8 wide and 0 high.
    set_track<3>(flame->scale_track, TrackLerp3, curve_t(CurveLinear), {z, 0.0f, z});
    // Measured from the random start angle, so each flame turns by 9° wherever it began.
    set_track<1>(flame->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                 {param.angle + 0.15707964f});
    set_track<1>(flame->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f}, {0.6f});
    // Lays the cylinder along the beam. The axis goes with turn_to_axis below, which asks for the
    // model to be turned to it.
    for (int i = 0; i < 3; ++i)
        flame->axis[i] = direction[i];
    flame->turn_to_axis = 1;
    flame->cull = 0;
}

}  // namespace efEffect

void SpawnLaser(runtime_t& runtime, const float position[3], float scale, float angle) {
    const call_scope_t reported(runtime, "SpawnLaser", position, scale, angle);
    for (const char16_t* key : {u"ef925b", u"ef077c", u"ef048", u"ef082", u"ef810"})
        PlaySE(runtime, key, 100, 0.0);
    SpawnShine(runtime, position, 0xC86432u, 3.0f * scale, 0x00C83232u, 2.0, 0.0);
    // Duration 2 and length 200 are fixed here, so the pairs stop at 1.8; the 0 fills the unused
    // parameter.
    new efEffect::CLaser(runtime, position, scale, 0, 2.0, angle, 200.0f);
}

}  // namespace tavrin::effect
