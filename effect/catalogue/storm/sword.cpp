// The sword's beam pillar, the slash flashes, the spiral slash and the
// tenth skill hit with smoke.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "effect/catalogue/blows/cones.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// 2π / 5: the slash angle at which the flashes line up with the camera
// plane's vertical.
constexpr float kFifthTurn = 1.2566371f;

// A world quad standing upright at P in category 5 for `lifetime`; null
// when it did not register.
CPrimitive* upright(runtime_t& rt, const char16_t* key, const BillboardParam& param,
                    double lifetime) {
    return register_with(key, new CPrimitive(rt, param, 5, 0, kUpAxis, lifetime));
}

}  // namespace

namespace efEffect {

// The constructor places the pieces that last the whole effect, one beam and three rings, each
// with lifetime `duration`; the shells and smoke puffs come step by step from Update. A piece that
// fails to register is skipped and the rest still go out.
CSwordSkill04::CSwordSkill04(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CSwordSkill04", position, size);
    const float s = size;
    const float* const P = this->position;
    const float width = s / 4.0f;
    // Texture height for the 40-unit beam, inversely proportional to the size so that the pattern
    // keeps its proportions: size 10 gives a width of 2.5 and 40 / 5 × 0.25 = 2.
    const float uvHeight = 40.0f / (s * 0.5f) * 0.25f;
    // Size 0 gives no width and an infinite texture height, and a NaN size a NaN height; in both
    // cases the beam is left out while the rings and sounds still follow.
    if (width != 0.0f && std::isfinite(uvHeight)) {
        if (CPrimitive* const beam = upright(runtime, u"beam_02",
                                             record(P, 0.0f, 40.0f, 0xA0FFFFFFu, 0.0f, 0.0f, 1.0f,
                                                    {0.25f, 0.0f, 0.5f, uvHeight}),
                                             duration)) {
            // The record starts the beam at width 0 and height 40, and the target repeats the 40,
            // so the width alone opens and closes.
            set_track<2>(beam->size_track, TrackLerp2, curve_t(CurveRiseHoldFall_5_70),
                         {width, 40.0f});
            // Both vertical texture coordinates move at the same rate, so the texture scrolls
            // along the beam without stretching.
            set_track<4>(beam->uv_track, TrackRate4, curve_t(CurveLinear),
                         {0.0f, -5.0f, 0.0f, -5.0f});
            beam->face_camera = 1;
        }
    }
    // The rings grow by a fifth each time: size 10 gives 10, 12 and 14.4. The factor is applied
    // even when a ring did not register, so the later ones keep their sizes.
    float w = s;
    for (int i = 0; i < 3; ++i) {
        if (CPrimitive* const ring =
                upright(runtime, u"ball_02", record(P, 0.0f, 0.0f, 0xA0C85032u), duration))
            set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveRiseHoldFall_5_70), {w, w});
        w *= 1.2f;
    }
    for (const char16_t* key :
         {u"ef909", u"ef077", u"ef933", u"ef931", u"ef803", u"ef063", u"ef064", u"ef072"})
        PlaySE(runtime, key, 100, 0.0);
}

// Emits shells at a period of 0.1 and smoke puffs at 0.01. The shell count, not a clock, ends the
// effect: the sixth shell returns false at once, and that step's puffs are not made.
bool CSwordSkill04::Update(double dt) {
    runtime_t& rt = runtime();
    const double t = time;
    const float s = size;
    const float* const P = position;

    const std::uint32_t shells = EmissionCount(t, dt, 0.1);
    for (std::uint32_t i = 0; i < shells; ++i) {
        // One random angle serves twice, as the start in the record and as the base of the angle
        // track's target below, so each shell turns by the same 18° whatever its start.
        const float r = draw_u(rt) * kTwoPi;
        const EffectModelParam param =
            blows::cone_record(P, {0.3f * s, 1.2f * s, 0.3f * s}, r, 0x78C85032u, {0, 0, 2, 1});
        auto* const shell = new CEffectModel(rt, &param, 0.4, 5);
        // A shell whose cylinder cannot be built stays bare for its life.
        if (shell->model.BuildCylinder(12, 1.5f, 1.0f)) {
            LoadEffectTexture(rt, shell->texture, u"effect09");
            // Alpha is cleared in both the base colour and the live one, so the shell starts out
            // transparent and the envelope brings it in.
            shell->base.first_colour = with_alpha(shell->base.first_colour, 0);
            shell->first_colour = with_alpha(shell->first_colour, 0);
            // The shell spreads as it sinks: for size 10 it goes from 3 wide and 12 high to 10
            // wide and 3 high.
            set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveLinear), {s, 0.3f * s, s});
            set_track<1>(shell->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                         {r + 0.31415927f});
            set_envelope(shell->alpha_track, 0.2f, 0.8f);
            shell->cull = 0;
        }
        // Counted outside the cylinder check, so a shell that could not be built still brings the
        // end nearer and the effect cannot run on because of failures.
        if (++shellCount == 6)
            return false;
    }

    const std::uint32_t puffs = EmissionCount(t, dt, 0.01);
    for (std::uint32_t i = 0; i < puffs; ++i) {
        // k lies between 0.32 and 0.4 of the size, and d between half of k and k, so the puffs
        // rise from a ring with an open middle. For size 10 that is at most 4 units from the
        // centre.
        const float k = (0.4f + 0.099999994f * draw_u(rt)) * 0.8f * s;
        const float b = draw_u(rt) * kTwoPi;
        const float d = k / 2.0f + draw_u(rt) * k / 2.0f;
        const float at[3] = {P[0] + std::cos(b) * d, P[1], P[2] + std::sin(b) * d};
        SpawnRisingSmoke(rt, at, 0x64C83232u, 0.4, k / 3.0f, 4.0f * s, 10.0f);
    }
    return true;
}

}  // namespace efEffect

double SpawnSlashFlashes(runtime_t& runtime, const float position[3], std::uint32_t streakColour,
                         float size, float angle, std::uint32_t coreColour) {
    const call_scope_t reported(runtime, "SpawnSlashFlashes", position, streakColour, size, angle,
                                coreColour);
    // The camera's horizontal direction.
    const D3DXVECTOR3 flat{runtime.view.direction.x, 0.0f, runtime.view.direction.z};
    // Stays at +Z when the camera looks straight up or down, where there is no horizontal
    // direction to normalise. That equals `forward`, so the plane is then left unturned.
    D3DXVECTOR3 v{0.0f, 0.0f, 1.0f};
    if (D3DXVec3Length(&flat) > 0.0f)
        D3DXVec3Normalize(&v, &flat);
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    const float facing[3] = {v.x, v.y, v.z};
    float axis[3];
    float turn = 0.0f;
    AxisAngleBetween(forward, facing, axis, &turn);
    const D3DXVECTOR3 axis_vector{axis[0], axis[1], axis[2]};
    D3DXMATRIX M;
    D3DXMatrixRotationAxis(&M, &axis_vector, turn);
    // Unit vector in the XY plane before the turn: an angle of 2π/5 gives (0, 1, 0), straight up,
    // and a quarter turn more gives (1, 0, 0).
    const D3DXVECTOR3 slant{std::sin(angle - kFifthTurn), std::cos(angle - kFifthTurn), 0.0f};
    D3DXVECTOR3 W;
    D3DXVec3TransformNormal(&W, &slant, &M);
    // Half the length of the line, so size 10 puts the end flashes 6 units either side of the
    // position.
    const float r = 0.6f * size;
    const float* const P = position;
    const float first[3] = {P[0] - r * W.x, P[1] - r * W.y, P[2] - r * W.z};
    const float last[3] = {P[0] + r * W.x, P[1] + r * W.y, P[2] + r * W.z};
    SpawnHitFlash(runtime, coreColour, 1.0f, 1, 0.0, first, streakColour, 1.1f * size, angle);
    SpawnHitFlash(runtime, coreColour, 1.0f, 1, 0.025, P, streakColour, 0.8f * size, angle);
    SpawnHitFlash(runtime, coreColour, 1.0f, 1, 0.05, last, streakColour, 0.6f * size, angle);
    return 0.025;
}

void SpawnSpiralSlash(runtime_t& runtime, const float position[3], float size, float angle) {
    const call_scope_t reported(runtime, "SpawnSpiralSlash", position, size, angle);
    // The spiral turns one way for slashes with a leftward (negative cosine)
    // angle and the other way for the rest.
    const float turn = std::cos(angle) < 0.0f ? 1.0f : -1.0f;
    SpawnSmokeSpiralTurned(runtime, position, size, turn, 0xC8C85032u, 2.0f * size, 0.1);
    SpawnSlashFlashes(runtime, position, 0x8CC85032u, size, angle, 0xC8C85032u);
    // The closing 0.025 here and in the spark call is the value SpawnSlashFlashes returns, written
    // out again because the result is not used; a change to that timing has to be made in all
    // three places.
    SpawnBallStreaks(runtime, position, 0x8CC86432u, 0.15f, 1.1f * size, 8, 0.6, 0.025);
    SpawnHitSparksAt(runtime, position, 0xF0C83232u, 1.2f * size, 12, 0.5f, 0.8, 0.025);
    for (const char16_t* key : {u"sb020", u"sb023", u"ef063", u"ef064"})
        PlaySE(runtime, key, 100, 0.0);
}

// Adds two smokes to the plain tenth skill hit, an eighth of the size above its position, so size
// 8 lifts them by 1.
void SpawnSkillHit10Smoke(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSkillHit10Smoke", position, size);
    SpawnSkillHit10(runtime, position, size, 0.0);
    const float raised[3] = {position[0], position[1] + size / 8.0f, position[2]};
    for (int i = 0; i < 2; ++i) {
        auto* const smoke =
            new efEffect::CSmoke(runtime, raised, 1.0f, 0.0f, size, 0x50F0F0F0u, nullptr, 0.012);
        // The smoke's clock starts at 0.2 instead of 0, so it enters already under way and not
        // from its first moment.
        smoke->time = 0.2;
    }
}

}  // namespace tavrin::effect
