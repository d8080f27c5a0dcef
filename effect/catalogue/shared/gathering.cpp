/*
 * Makes the pieces of a gathering effect: motes drawn to a centre, orbs, turning streaks, a
 * shrinking ring and a closing burst. The functions keep no state and can be called separately.
 * The billboards follow one pattern: build with the starting look, register, give up on that piece
 * if registration yields null, then set the tracks that carry it to its end values. The ring uses
 * a cylinder model instead and cleans up after itself when the geometry cannot be built.
 */
#include "effect/catalogue/shared/gathering.h"

#include <array>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

void SpawnGatherMote(runtime_t& runtime, const float centre[3], const float at[3], float side,
                     std::uint32_t colour, double lifetime) {
    CBillboard* const b = register_with(
        u"ball_02", new CBillboard(runtime, record(at, side, side, colour), 2, lifetime));
    if (b == nullptr)
        return;
    // The mote is recorded at its starting point and the track's target is the centre, so it
    // travels inward over its life.
    set_track<3>(b->position_track, TrackLerp3, curve_t(CurvePow2),
                 {centre[0], centre[1], centre[2]});
    set_envelope(b->alpha_track, 0.2f, 0.9f);
    b->depth_test = 0;
}

void SpawnGatherOrbs(runtime_t& runtime, const float centre[3], float size, std::uint32_t colour) {
    // Two orbs grow from nothing around the same centre, one to twice the size of the other: size
    // 2 gives 10 and 20. If one does not register, the other is still tried.
    for (const float reach : {5.0f * size, 10.0f * size}) {
        CBillboard* const b = register_with(
            u"ball_03", new CBillboard(runtime, record(centre, 0.0f, 0.0f, colour), 2, 4.2));
        if (b == nullptr)
            continue;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {reach, reach});
        set_envelope(b->alpha_track, 0.4f, 0.9f);
        b->depth_test = 0;
    }
}

void SpawnGatherStreak(runtime_t& runtime, const float foot[3], float width, double lifetime,
                       std::uint32_t colour, std::uint32_t index) {
    CBillboard* const b = register_with(
        u"ball_02",
        new CBillboard(runtime, record(foot, 0.5f * width, 0.0f, colour, 0.0f, 0.0f, -1.0f), 2,
                       lifetime));
    if (b == nullptr)
        return;
    // The streak starts half as wide as given and with no height. Width 2 goes from 1 by 0 to 2.5
    // by 10.
    set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {1.25f * width, 5.0f * width});
    // The parity of index picks the sense of the half turn, so streaks made with consecutive
    // indices rotate opposite ways.
    set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveRoot2),
                 {(index & 1u) != 0 ? kPi : -kPi});
    set_envelope(b->alpha_track, 0.4f, 0.9f);
    b->depth_test = 0;
}

void SpawnGatherRing(runtime_t& runtime, const float centre[3], float size, std::uint32_t first,
                     std::uint32_t last) {
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = centre[i];
    // The vertical scale is 0 here and in the track's target, so the cylinder stays pressed flat
    // while its span shrinks from 40 * size to nothing.
    param.scale[0] = 40.0f * size;
    param.scale[1] = 0.0f;
    param.scale[2] = 40.0f * size;
    param.angle = 0.0f;
    param.first_colour = first;
    param.last_colour = last;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 8.0f;
    param.uv[3] = 1.0f;
    auto* const band = new CEffectModel(runtime, &param, 0.5, 2);
    // A band without geometry is deleted at once, and its destructor takes it out of the registry.
    // The tracks are therefore set only in the other branch, and the sound at the end plays either
    // way.
    if (!band->model.BuildCylinder(32, 0.3f, 1.0f)) {
        delete band;
    } else {
        LoadEffectTexture(runtime, band->texture, u"effect06");
        set_track<3>(band->scale_track, TrackLerp3, curve_t(CurvePow2), {0.0f, 0.0f, 0.0f});
        set_envelope(band->alpha_track, 0.3f, 1.0f);
        std::array<float, 4> from = colour_floats(first);
        std::array<float, 4> to = colour_floats(last);
        band->model.SetRingColor(from.data(), to.data(), curve_t(CurveLinear));
        band->face_camera = 1;
        band->depth_test = 0;
    }
    PlaySE(runtime, u"ef082", 100, 0.0);
}

void SpawnGatherBurst(runtime_t& runtime, const float centre[3], float size, std::uint32_t colour,
                      double lifetime, double delay) {
    const float s = size;
    // A piece made late starts its life after the delay; one made at once
    // keeps the time it was built with.
    const auto late = [delay](CBillboard* b) {
        // Set here for all pieces of the burst, delayed or not, so a new piece has to go through
        // late() even when delay is 0.
        b->depth_test = 0;
        if (delay != 0.0)
            b->time = -delay;
    };
    // Two wide bars keep their width of 120 * s while their height falls to 0. With s = 0.5 they
    // are 60 wide and start 0.5 and 2 high.
    for (const float height : {s, 4.0f * s}) {
        CBillboard* const b = register_with(
            u"ball_02",
            new CBillboard(runtime, record(centre, 120.0f * s, height, colour), 2, lifetime));
        if (b == nullptr)
            continue;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {120.0f * s, 0.0f});
        late(b);
    }
    if (CBillboard* const b = register_with(
            u"ball_03",
            new CBillboard(runtime, record(centre, 15.0f * s, 15.0f * s, colour), 2, lifetime))) {
        // This ball has no size track: it keeps its 15 * s size and changes only through its
        // alpha.
        set_envelope(b->alpha_track, 0.0f, 0.2f);
        late(b);
    }
    if (CBillboard* const b = register_with(
            u"ball_03",
            new CBillboard(runtime, record(centre, 30.0f * s, 30.0f * s, colour), 2, lifetime))) {
        // The larger ball widens by a fifth, from 30 * s to 36 * s, while its height drops to 0,
        // so it collapses into a horizontal line.
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {36.0f * s, 0.0f});
        late(b);
    }
}

}  // namespace tavrin::effect
