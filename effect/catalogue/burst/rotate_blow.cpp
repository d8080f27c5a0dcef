// The whirl blow with its shells, swirls and streaks, the ring hit, and
// the spawn of the blue whirl.

#include <algorithm>
#include <cmath>

#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// 0.3π: the shells turn this far per second, one each way.
constexpr float kShellTurn = 0.942477882f;
// 0.1π: the ring hit's annuli turn this far per second, one each way.
constexpr float kAnnulusTurn = 0.314159274f;
// 0.2π: the streaks' tilt.
constexpr float kStreakTilt = 0.628318548f;
// 2π / 5 between the ring hit's spikes.
constexpr float kSpikeStep = 1.2566371f;

// A cylinder model in category 5 at `position` of `scale`, turned by
// `angle`, both colours `colour`, over `uv`, built from `segments` between
// the top and bottom radii and textured by `key`; null (deleted) when the
// mesh cannot be built.
CEffectModel* cylinder(runtime_t& runtime, const float position[3], const float scale[3],
                       float angle, std::uint32_t colour, const float uv[4], double lifetime,
                       std::uint32_t segments, float top, float bottom, const char16_t* key) {
    // Both ends get the same colour here; a caller that wants the two rims to differ calls
    // set_alphas on the returned model afterwards.
    EffectModelParam param;
    for (int i = 0; i < 3; ++i) {
        param.position[i] = position[i];
        param.scale[i] = scale[i];
    }
    param.angle = angle;
    param.first_colour = colour;
    param.last_colour = colour;
    for (int i = 0; i < 4; ++i)
        param.uv[i] = uv[i];
    auto* const model = new CEffectModel(runtime, &param, lifetime, 5);
    // The mesh is built before the texture is loaded, so a failed build leaves just the model to
    // delete. Callers must test the result for null before setting any track on it.
    if (!model->model.BuildCylinder(segments, top, bottom)) {
        delete model;
        return nullptr;
    }
    LoadEffectTexture(runtime, model->texture, key);
    return model;
}

// The alpha bytes of the model's two colours, the record's and the current.
void set_alphas(CEffectModel& model, std::uint32_t first, std::uint32_t second) {
    // The record's pair and the current pair are written together so that they stay in agreement.
    // With 0xFF and 0x32, a model made in 0xC83232C8 ends up with 0xFF3232C8 and 0x323232C8.
    model.base.first_colour = with_alpha(model.base.first_colour, first);
    model.base.last_colour = with_alpha(model.base.last_colour, second);
    model.first_colour = with_alpha(model.first_colour, first);
    model.last_colour = with_alpha(model.last_colour, second);
}

}  // namespace

namespace efEffect {

// Makes the pieces that appear once: two shells, two ground rings and the smoke. The swirls and
// streaks come from Update. The initialiser of colour reads the parameter blue, which hides the
// member, so it does not depend on the order in which the members are declared.
CRotateBlow::CRotateBlow(runtime_t& runtime, const float position[3], bool blue, double duration,
                         float streakSize, float swirlSize)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      duration(duration),
      position{position[0], position[1], position[2]},
      streakSize(streakSize),
      swirlSize(swirlSize),
      colour(blue ? 0xC83232C8u : 0xC8C83232u),
      blue(blue) {
    const call_scope_t reported(runtime, this, "CRotateBlow", position, blue, duration, streakSize,
                                swirlSize);
    const float* const P = position;
    const float h = swirlSize;
    const float r = streakSize;

    for (int k = 0; k < 2; ++k) {
        // The shell starts with no width and opens to 1.2 h, while its height is 0.15 h at both
        // ends of the track. For h = 2 that is a band 0.3 high whose horizontal scale runs from 0
        // to 2.4.
        const float scale[3] = {0.0f, 0.15f * h, 0.0f};
        const float uv[4] = {0.0f, 0.01f, 6.0f, 1.0f};
        CEffectModel* const shell =
            cylinder(runtime, P, scale, 0.0f, colour, uv, 0.6, 32, 1.2f, 0.65f, u"effect01");
        if (shell == nullptr)
            continue;
        set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveLinear),
                     {1.2f * h, 0.15f * h, 1.2f * h});
        set_envelope(shell->alpha_track, 0.0f, 0.35f);
        // The two shells differ in the sign of this rate alone. Over the 0.6 s lifetime each turns
        // about 0.57 radians, so they slide against each other by twice that.
        set_track<1>(shell->angle_track, TrackRateScalar, curve_t(CurveLinear),
                     {k == 0 ? kShellTurn : -kShellTurn});
        // Opaque at the top rim, faint at the bottom.
        set_alphas(*shell, 0xFF, 0x32);
    }

    const float ground[3] = {P[0], P[1] + 0.1f, P[2]};
    for (int i = 0; i < 2; ++i) {
        CEffectModel* const ring =
            SpawnCylinderModelFade(runtime, ground, blue ? 0x644B4BDCu : 0x64DC4B4Bu, 8.0f * r,
                                   blue ? 0x64644B96u : 0x64964B64u, 0.3f, 0.5);
        // A negative time holds a piece back until its clock reaches zero, so the second ring
        // follows 0.05 s behind the first. The same device delays pieces throughout the bursts.
        if (ring != nullptr && i == 1)
            ring->time = -0.05;
    }

    const float raised[3] = {P[0], P[1] + 0.8f * r, P[2]};
    auto* const smoke =
        new CSmoke(runtime, raised, 1.0f, 0.0f, 4.0f * r, 0x50DCDCDCu, nullptr, 0.012);
    // It starts 0.2 s into its life.
    smoke->time = 0.2;
}

// Emits swirls and streaks for the stretch of time between t0 and t. The counts come from the time
// crossed and not from the number of calls, so the density does not hang on the frame rate. The
// pieces are not kept here and run on after this effect ends.
bool CRotateBlow::Update(double dt) {
    runtime_t& rt = runtime();
    const double t = time;
    const double t0 = t - dt;
    const float* const P = position;
    const float h = swirlSize;
    const float r = streakSize;

    if (t != 0.0) {
        const std::uint32_t n = EmissionCount(t, dt, 0.025);
        for (std::uint32_t e = 0; e < n; ++e) {
            // The share of the duration at which this swirl falls due, which sets its height. With
            // a duration of 0.9, t0 = 0.2 and e = 2 it is 0.25 / 0.9 = 0.28, so for h = 2 the
            // swirl sits 1 + 4 × 0.28 = 2.1 above the position. The clamp keeps the height between
            // 1 and 1 + 2 h.
            const auto f = static_cast<float>(std::clamp((t0 + 0.025 * e) / duration, 0.0, 1.0));
            // Gives 100 to 149, which fits the byte it is shifted into below. The draws stand in
            // separate statements because each one advances the shared random state; reordering
            // them changes the look of everything drawn later.
            const std::uint32_t alpha = 100u + XorShift128Next(rt.random) % 50u;
            const double life = 0.35 + 0.15 * draw_U(rt);
            const float g = (0.8f + 0.9f * draw_u(rt)) * h;
            const float rotation = draw_u(rt) * kTwoPi;
            const float at[3] = {P[0], P[1] + (1.0f + 2.0f * h * f), P[2]};
            SpawnWindRing(rt, rotation, (alpha << 24) | 0xFFFFFFu, kUpAxis, life, at, 1.0f, g);
        }
    }

    // The start of the step is tested, so a step that straddles the halfway point still emits its
    // full count. With a duration of 0.9 the streaks stop once a step starts at 0.45 s or later.
    if (t0 < duration * 0.5) {
        const std::uint32_t n = EmissionCount(t, dt, 0.01);
        const std::uint32_t rgb = blue ? 0x4641C8u : 0xC84146u;
        for (std::uint32_t i = 0; i < n; ++i) {
            const double life = 0.3 + 0.05 * draw_u(rt);
            const float q = (1.6f + 0.99999988f * draw_u(rt)) * 1.6f;
            const float u2 = draw_u(rt);
            // Squaring favours small values, so most streaks stay nearly upright. The same m also
            // shortens the streak: u2 = 0.5 gives m = 0.25, a length factor of 0.9 and a tilt of
            // 0.16, while u2 near 1 gives 0.6 and the full 0.63.
            const float m = u2 * u2;
            const float l = (1.0f - 0.4f * m) * q * 0.7f * r;
            const float width = (0.002f + 0.018f * draw_u(rt)) * l;
            const std::uint32_t alpha = 160u + XorShift128Next(rt.random) % 80u;
            const float sign = (XorShift128Next(rt.random) & 1u) != 0 ? -1.0f : 1.0f;
            const float end = 2.7f + 0.5f * draw_u(rt);
            SpawnSparkBallBillboard(rt, P, (alpha << 24) | rgb, life, l, width,
                                    sign * kStreakTilt * m, end);
        }
    }

    // Emission ends 0.3 s before the nominal duration, at 0.6 s for a duration of 0.9, so the
    // swirls reach about two thirds of their climb.
    return t < duration - 0.3;
}

CSkillHit1::CSkillHit1(runtime_t& runtime, const float position[3], float scale)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(7.0f * scale) {
    const call_scope_t reported(runtime, this, "CSkillHit1", position, scale);
    if (scale >= 2.5f)
        SpawnCylinderModel(runtime, position, 0xA06464C8u, 30.0f * scale, 0xC8C86432u, 1.0f, 0.7);
}

// Makes the whole hit in one call and returns false on both paths, so the effect lasts a single
// update and the step length is ignored.
bool CSkillHit1::Update(double) {
    runtime_t& rt = runtime();
    const float* const P = position;
    const float S = size;

    for (int k = 0; k < 2; ++k) {
        // With a height scale of 0 the cylinder collapses into a flat annulus between its radii
        // 1.0 and 0.3. It widens from 0.3 S to S, which for a scale of 1 is from 2.1 to 7.
        const float scale[3] = {0.3f * S, 0.0f, 0.3f * S};
        const float uv[4] = {0.0f, 0.0f, 5.0f, 0.75f};
        const float turn = draw_u(rt) * kTwoPi;
        CEffectModel* const ring =
            cylinder(rt, P, scale, turn, colour, uv, 0.25, 16, 1.0f, 0.3f, u"effect06");
        // Unlike the other null tests this one ends the effect: no flash, motes or spikes follow,
        // though a first ring already made remains.
        if (ring == nullptr)
            return false;
        set_track<3>(ring->scale_track, TrackLerp3, curve_t(CurveRoot2), {S, 0.0f, S});
        set_track<1>(ring->angle_track, TrackRateScalar, curve_t(CurveLinear),
                     {k == 0 ? -kAnnulusTurn : kAnnulusTurn});
        set_envelope(ring->alpha_track, 0.2f, 0.6f);
        // The inner edge is transparent.
        set_alphas(*ring, colour >> 24, 0);
        // Facing the camera.
        ring->axis[0] = rt.view.direction.x;
        ring->axis[1] = rt.view.direction.y;
        ring->axis[2] = rt.view.direction.z;
        // The axis is taken from the view once, when the ring is made; nothing here makes it
        // follow a camera that moves later.
        ring->turn_to_axis = 1;
        ring->depth_test = 0;
    }

    if (CBillboard* const flash = register_with(
            u"circle_18", new CBillboard(rt, record(P, 0.0f, 0.0f, colour), 5, 0.25))) {
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot4), {0.6f * S, 0.6f * S});
        set_envelope(flash->alpha_track, 0.2f, 0.65f);
        flash->depth_test = 0;
    }

    for (int i = 0; i < 10; ++i) {
        const double life = 0.4 + 0.1 * draw_U(rt);
        const float z = 0.3f + 0.2f * draw_u(rt);
        // The mote chooses its own alpha.
        SpawnSkillHitMote(rt, P, moteColour, life, S, z, false);
    }

    // One random angle is shared by all five spikes, so the star is turned as a whole and its
    // points stay 72 degrees apart.
    const float b = draw_u(rt) * kTwoPi;
    for (int j = 0; j < 5; ++j) {
        CBillboard* const spike = register_with(
            u"ball_05", new CBillboard(rt,
                                       record(P, 0.3f, 0.0f, 0xFFC83232u,
                                              b + static_cast<float>(j) * kSpikeStep, 0.0f, 0.8f),
                                       5, 0.3));
        if (spike == nullptr)
            continue;
        // The spike keeps its width of 0.3 and grows in length from 0 to 1.1 S, while the pivot
        // slides from 0.8 to 1.2 on the same curve, so stretching and moving outwards stay in
        // step.
        set_track<2>(spike->size_track, TrackLerp2, curve_t(CurvePow2), {0.3f, 1.1f * S});
        set_track<2>(spike->pivot_track, TrackLerp2, curve_t(CurvePow2), {0.0f, 1.2f});
        set_envelope(spike->alpha_track, 0.0f, 0.7f);
        spike->depth_test = 0;
    }
    return false;
}

}  // namespace efEffect

void SpawnRotateBlow(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnRotateBlow", position, size);
    const float* const P = position;
    for (const double late : {0.0, 0.08}) {
        if (CPrimitive* const glow = SpawnGlowPrimitive(runtime, u"circle_11", P, 0.4, 3.75f * size,
                                                        0x646464C8u, nullptr))
            glow->time = -late;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", P, 0.4, 7.5f * size, 0x64FFFFFFu, nullptr);
    // The size feeds two scales: a size of 3 gives streaks of size 1 and swirls of size 3. The
    // pointer is dropped because the effect ends itself through Update.
    new efEffect::CRotateBlow(runtime, P, true, 0.9, size / 3.0f, size);
    for (const char16_t* key : {u"ef909", u"ef933", u"ef044", u"ef703", u"ef061", u"ef810"})
        PlaySE(runtime, key, 100, 0.0);
    // "ef810" sounds a second time, 0.3 s after the one in the list above.
    PlaySE(runtime, u"ef810", 100, 0.3);
}

}  // namespace tavrin::effect
