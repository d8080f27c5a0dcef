// The directional cone bursts: the god power's charge and burst, and the
// fire beam with its cone shell pairs and flame tongues.

#include <array>
#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/blows/cones.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFlame = 0xFFFF6446u;

// The god power's spark colours, one after another.
constexpr std::uint32_t kSparkColours[12] = {
    0x64FFFFFFu, 0x6464FA14u, 0x6432C832u, 0x646464C8u, 0x643232C8u, 0x64643296u,
    0x64969632u, 0x64C86432u, 0x64C85032u, 0x64C83232u, 0x64C86496u, 0x64FFFFFFu,
};

// The fire beam's shells are graded from pale yellow at the top ring to red
// at the bottom one.
constexpr std::array<float, 4> kGradeFrom = {1.0f, 0.9019608f, 0.7058824f, 0.0f};
// In 0 to 255 terms the colour runs from (255, 230, 180) to (200, 50, 50). finish_graded calls
// grade_rings before set_alphas, so the ring alphas are set last, whatever the fourth component
// here does.
constexpr std::array<float, 4> kGradeTo = {0.7843138f, 0.1960784f, 0.1960784f, 0.0f};

// A + B × k.
std::array<float, 3> along(const float a[3], const float b[3], float k) {
    // k is a distance only when B has unit length: A = (1, 2, 3), B = (0, 1, 0) and k = 0.5 give
    // (1, 2.5, 3).
    return {a[0] + b[0] * k, a[1] + b[1] * k, a[2] + b[2] * k};
}

// The tilted cone shell: a 32-segment band from radius 1.2 at its top ring
// to `bottom`, "effect06" three times round, in category 5; null (deleted)
// when its mesh cannot be built. Its tracks are the caller's; `finish` then
// makes the top ring clear and the bottom one faint and turns it onto D.
CEffectModel* cone_shell(runtime_t& rt, const std::array<float, 3>& at,
                         const std::array<float, 3>& scale, std::uint32_t colour, float bottom,
                         double lifetime) {
    // The scale given here is the one the shell starts with; callers set a scale track for the one
    // it ends with. A `bottom` of 0 closes the band to a point, 0.6 leaves it open at half the top
    // radius.
    return blows::make_cone(rt, blows::cone_record(at.data(), scale, 0.0f, colour, {0, 0, 3, 1}),
                            lifetime, 32, 1.2f, bottom, u"effect06");
}

// Takes a reference, so callers test the pointer from cone_shell for null first.
void finish(CEffectModel& shell, const float direction[3]) {
    blows::set_alphas(shell, 0, 150);
    blows::turn_onto(shell, direction);
}

// The fire beam's shell after its tracks: graded, finished, over the scene.
void finish_graded(CEffectModel& shell, const float direction[3]) {
    // The grading comes before finish, which sets the ring alphas.
    blows::grade_rings(shell, kGradeFrom, kGradeTo);
    finish(shell, direction);
    shell.depth_test = 0;
}

}  // namespace

namespace efEffect {

// The charge shells are all made here and held back by negative ages, so Update has nothing to do
// until the charge time. A count of 0 or less makes no shell and clamps the charge time to 0.
CGodPower::CGodPower(runtime_t& runtime, const float position[3], const float direction[3],
                     std::int32_t shellCount, float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      chargeTime(0.15 * (shellCount > 0 ? shellCount : 0)),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CGodPower", position, direction, shellCount, size);
    // With unit length the factors passed to `along` are true distances, whatever length the
    // caller's vector has. The parameter hides the member of the same name, hence `this->`.
    const D3DXVECTOR3 given{direction[0], direction[1], direction[2]};
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &given);
    this->direction[0] = unit.x;
    this->direction[1] = unit.y;
    this->direction[2] = unit.z;
    const float s = size;
    const float* const P = this->position;
    const float* const D = this->direction;
    // With three shells the charge time is 0.45 s and the shells start at 0, 0.15 and 0.3 s. Each
    // lives 0.3 s, so the last is halfway through its life when the burst comes.
    for (std::int32_t i = 0; i < shellCount; ++i) {
        CEffectModel* const shell =
            cone_shell(runtime, {P[0], P[1], P[2]}, {3.6f * s, -2.0f, 3.6f * s}, kWhite, 0.6f, 0.3);
        if (shell == nullptr)
            continue;
        // Position and scale share one curve, so the shell narrows from 3.6 s to 0.6 s and
        // lengthens from 2 to 8 in step with its drift of 0.6 s.
        set_track<3>(shell->position_track, TrackLerp3, curve_t(CurveRoot2), along(P, D, 0.6f * s));
        set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveRoot2),
                     {0.6f * s, -8.0f, 0.6f * s});
        set_envelope(shell->alpha_track, 0.1f, 0.7f);
        finish(*shell, D);
        // One delay serves the shell and its two sounds, which keeps them together. A negative age
        // counts up to 0 before the shell starts.
        const double late = 0.15 * i;
        shell->time = -late;
        PlaySE(runtime, u"ef109", 100, late);
        PlaySE(runtime, u"ef70z", 100, late);
    }
}

bool CGodPower::Update(double dt) {
    runtime_t& rt = runtime();
    const double t = time;
    // Until then the effect only reports that it is alive; the counters stay at 0, so no spark or
    // ring is used up by the charge.
    if (t < chargeTime)
        return true;
    const float s = size;
    const float* const P = position;
    const float* const D = direction;
    // The time test above stays passed in all later steps, so this flag is what limits the burst
    // to one.
    if (!burst) {
        burst = true;
        SpawnSparkStreakBurst(rt, P, s, 0u);
        new CHitThrust2(rt, P, D, 1, 0.5f * s);
        for (const char16_t* key : {u"ef044", u"ef048", u"ef082", u"ef703", u"ef931", u"ef933"})
            PlaySE(rt, key, 100, 0.0);
    }

    // The emission count depends on the step length, so the loop tests the limit again: with 20
    // sparks out and 7 due in a long step, 4 are made and the rest are dropped.
    if (sparkCount < 24) {
        const std::uint32_t n = EmissionCount(t, dt, 0.02);
        for (std::uint32_t i = 0; i < n && sparkCount < 24; ++i) {
            // Taken before the counter moves, so the first spark has entry 0 and the thirteenth
            // entry 0 again. The last and first entries are equal, which gives sparks 12 and 13
            // the same colour.
            const std::uint32_t colour = kSparkColours[sparkCount % 12];
            // Counted before the null test: a refused spark still uses up its place, otherwise the
            // effect could stay alive waiting for 24 successes.
            ++sparkCount;
            CBillboard* const spark =
                register_with(u"ball_02", new CBillboard(rt, record(P, s, s, colour), 5, 0.4));
            if (spark == nullptr)
                continue;
            // At size 2 a spark covers 10 units in its 0.4 s.
            set_track<3>(spark->position_track, TrackLerp3, curve_t(CurveLinear),
                         along(P, D, 5.0f * s));
            set_envelope(spark->alpha_track, 0.1f, 0.7f);
            spark->depth_test = 0;
        }
    }

    if (ringCount < 3) {
        const std::uint32_t n = EmissionCount(t, dt, 0.1);
        for (std::uint32_t i = 0; i < n && ringCount < 3; ++i) {
            ++ringCount;
            // R is both the ring's starting distance from the point and its starting width scale.
            const float R = 0.8f * s;
            // Straight up the rings start at the point itself.
            const std::array<float, 3> Q =
                D[1] == 1.0f ? std::array<float, 3>{P[0], P[1], P[2]} : along(P, D, R);
            CEffectModel* const ring = cone_shell(rt, Q, {R, -8.0f, R}, kWhite, 0.6f, 0.4);
            if (ring == nullptr)
                continue;
            // The charge shells in reverse: the ring returns to the point while it widens sixfold,
            // from 0.8 s to 4.8 s, and shortens from 8 to 2.
            set_track<3>(ring->position_track, TrackLerp3, curve_t(CurvePow2), {P[0], P[1], P[2]});
            set_track<3>(ring->scale_track, TrackLerp3, curve_t(CurvePow2),
                         {4.8f * s, -2.0f, 4.8f * s});
            set_envelope(ring->alpha_track, 0.1f, 0.7f);
            finish(*ring, D);
        }
    }
    // 24 sparks at 0.02 s need about 0.48 s and three rings at 0.1 s about 0.3 s, so the sparks
    // normally decide the end.
    return sparkCount < 24 || ringCount < 3;
}

// Stores the beam, works out its turn once and launches the leading shell; tongues and shell pairs
// are left to Update. The direction is not normalised here, so a longer vector would stretch every
// distance along the beam.
CAzusaSkill7::CAzusaSkill7(runtime_t& runtime, const float position[3], const float direction[3],
                           float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      direction{direction[0], direction[1], direction[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CAzusaSkill7", position, direction, size);
    const float* const P = this->position;
    const float* const D = this->direction;
    const float S = size;
    float axis[3];
    float angle = 0.0f;
    // The direction never changes after this, so one matrix serves all the tongues that Update
    // makes.
    AxisAngleBetween(kUpAxis, D, axis, &angle);
    const D3DXVECTOR3 axis_vector{axis[0], axis[1], axis[2]};
    D3DXMatrixRotationAxis(&turn, &axis_vector, angle);

    // Its bottom radius of 0 makes this shell a pointed cone, unlike the open bands of the pairs.
    if (CEffectModel* const shell = cone_shell(
            runtime, along(P, D, 0.5f * S), {0.3f * S, -0.5f * S, 0.3f * S}, kFlame, 0.0f, 0.56)) {
        set_track<3>(shell->position_track, TrackLerp3, curve_t(CurveRoot2), along(P, D, 2.0f * S));
        // The width shrinks to nothing while the length grows fourfold, from 0.5 S to 2 S, so the
        // cone thins out to a line as it flies.
        set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveRoot2), {0.0f, -2.0f * S, 0.0f});
        set_envelope(shell->alpha_track, 0.1f, 0.7f);
        finish_graded(*shell, D);
    }
    // Outside the test above, so the sounds play even when the shell could not be built.
    for (const char16_t* key : {u"ef073", u"ef044", u"ef082", u"ef703", u"ef810", u"ef933"})
        PlaySE(runtime, key, 100, 0.0);
}

// The end depends on the pair counter alone, about 0.2 s for ten pairs. Tongues are emitted first,
// so the step that ends the beam still gets its share.
bool CAzusaSkill7::Update(double dt) {
    runtime_t& rt = runtime();
    const double t = time;
    const float* const P = position;
    const float* const D = direction;
    const float S = size;

    // The flame tongues, streaks flying along the beam.
    const std::uint32_t tongues = EmissionCount(t, dt, 0.01);
    for (std::uint32_t i = 0; i < tongues; ++i) {
        // Between 0.12 and 0.18 s. The draws below come from one shared random state, so changing
        // their order changes the look of everything drawn after them.
        const double L = (0.4 + 0.2 * draw_U(rt)) * 0.3;
        const float r = 0.3f * S;
        const float w = (0.02f + 0.04f * draw_u(rt)) * r;
        const float h = (0.8f + 0.8f * draw_u(rt)) * r;
        const float k = 1.0f + 0.2f * draw_u(rt);
        const float b = draw_u(rt) * kTwoPi;
        // A point on the level unit circle. The turn tips that circle until it stands square to
        // the beam, so the tongues start on a ring around it, at 1 to 1.2 times r.
        const D3DXVECTOR3 flat{std::cos(b), 0.0f, std::sin(b)};
        D3DXVECTOR3 v;
        D3DXVec3TransformNormal(&v, &flat, &turn);
        const float Q[3] = {P[0] + v.x * k * r, P[1] + v.y * k * r, P[2] + v.z * k * r};
        CPrimitive* const tongue = register_with(
            u"effect06", new CPrimitive(rt, record(Q, w, h, 0x78C86432u), 5, 0, kUpAxis, L));
        if (tongue == nullptr)
            continue;
        const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
        D3DXVECTOR3 U;
        // The turned up vector is the beam's direction; scaled by r it becomes the unit of the
        // tongue's flight.
        D3DXVec3TransformNormal(&U, &up, &turn);
        U *= r;
        const float m = 4.0f + 2.0f * draw_u(rt);
        // Half of m, which is 4 to 6, gives a flight of 2 to 3 r, or 0.6 S to 0.9 S, parallel to
        // the beam.
        const D3DXVECTOR3 T{Q[0] + U.x * m / 2.0f, Q[1] + U.y * m / 2.0f, Q[2] + U.z * m / 2.0f};
        set_track<3>(tongue->position_track, TrackLerp3, curve_t(CurveLinear), {T.x, T.y, T.z});
        set_envelope(tongue->alpha_track, 0.2f, 0.8f);
        const D3DXVECTOR3 flight{T.x - Q[0], T.y - Q[1], T.z - Q[2]};
        // Mended: a beam of size 0 gives a tongue no flight, whose
        // direction normalised to nothing; it keeps standing upright.
        if (D3DXVec3Length(&flight) > 0.0f) {
            D3DXVECTOR3 unit;
            D3DXVec3Normalize(&unit, &flight);
            // Replaces the upright axis given to the constructor, so the streak lies along its
            // flight.
            tongue->axis[0] = unit.x;
            tongue->axis[1] = unit.y;
            tongue->axis[2] = unit.z;
        }
        tongue->mode = 1;
        tongue->face_camera = 1;
    }

    // The shell pairs, one pair further along the beam in each event.
    const std::uint32_t pairs = EmissionCount(t, dt, 0.02);
    for (std::uint32_t i = 0; i < pairs; ++i) {
        // The first pair sits at 0.2 S and the tenth at 1.1 S. The counter moves inside the loop,
        // so several pairs made in one long step are still spaced out.
        const std::array<float, 3> C = along(P, D, static_cast<float>(stepCount + 2) * S / 10.0f);
        // The second shell is half the first in width and length and sits inside it.
        for (const float f : {0.7f, 0.35f}) {
            CEffectModel* const shell =
                cone_shell(rt, along(C.data(), D, 0.4f * S),
                           {0.2f * S * f, -8.0f * f, 0.2f * S * f}, kFlame, 0.6f, 0.4);
            // When it is the second shell that fails, the first is already flying and stays, and
            // the pair is not counted.
            if (shell == nullptr)
                return false;
            // Each shell starts 0.4 S ahead and falls back to C while it widens sixfold. Its
            // length scale has no S in it, so it is the same for beams of all sizes.
            set_track<3>(shell->position_track, TrackLerp3, curve_t(CurveRoot2), C);
            set_track<3>(shell->scale_track, TrackLerp3, curve_t(CurveRoot2),
                         {1.2f * S * f, -2.0f * f, 1.2f * S * f});
            set_envelope(shell->alpha_track, 0.1f, 0.7f);
            finish_graded(*shell, D);
        }
        // Leaves in the middle of a batch if need be, so an eleventh pair is never made.
        if (++stepCount >= 10)
            return false;
    }
    return true;
}

}  // namespace efEffect

void SpawnAzusaSkill7(runtime_t& runtime, const float position[3], bool smoke, float angle,
                      float size) {
    const call_scope_t reported(runtime, "SpawnAzusaSkill7", position, smoke, angle, size);
    // Only an exact 0 picks the default; other values, negative ones too, pass through.
    const float S = size == 0.0f ? 6.0f : size;
    const float* const P = position;
    // Angle 0 points along +z and a quarter turn along +x. The vector has unit length by
    // construction, as CAzusaSkill7 needs.
    const float D[3] = {std::sin(angle), 0.0f, std::cos(angle)};

    for (const double late : {0.0, 0.08}) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(runtime, u"circle_11", P, 0.4, 3.0f * S, 0x64FF6446u, D))
            glow->time = -late;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", P, 0.4, 6.0f * S, 0x64FFFFFFu, D);

    // f runs from 0 to 255/256, so the line of sparks stops just short of 5 S.
    for (int i = 0; i < 256; ++i) {
        const float f = static_cast<float>(i) / 256.0f;
        const std::array<float, 3> C = along(P, D, f * 5.0f * S);
        const float elevation = draw_u(runtime) * kTwoPi;
        const float azimuth = draw_u(runtime) * kTwoPi;
        float O[3];
        DirectionFromAngles(elevation, azimuth, O);
        // The square root pushes the sparks outward: a draw of 0.25 gives half the full reach,
        // 0.85 S.
        const float reach = std::sqrt(draw_u(runtime)) * 1.7f * S;
        const float Q[3] = {C[0] + O[0] * reach, C[1] + O[1] * reach, C[2] + O[2] * reach};
        // The spark's size is 0.5 to 2 whatever S is; it starts at half of k and grows to k.
        const float k = 0.5f + 1.5f * draw_u(runtime);
        if (CBillboard* const spark = register_with(
                u"ball_02",
                new CBillboard(runtime, record(Q, k / 2.0f, k / 2.0f, 0xC8C83232u), 5, 0.3))) {
            spark->depth_test = 0;
            const float b = draw_u(runtime) * kTwoPi;
            const float h = 2.0f * draw_u(runtime);
            const float rise = (0.6f + 1.8f * draw_u(runtime)) * k;
            set_track<3>(spark->position_track, TrackLerp3, curve_t(CurveLinear),
                         {Q[0] + h * std::cos(b), Q[1] + rise, Q[2] + h * std::sin(b)});
            set_track<2>(spark->size_track, TrackLerp2, curve_t(CurveRoot2), {k, k});
            set_envelope(spark->alpha_track, 0.1f, 0.7f);
            // Sparks farther along the line start later.
            spark->time = RandomRealRange(0.0, -0.1, runtime.random) - 0.2 * f;
        }
        // 32 puffs in all, at the sparks' own points and delayed along the line in the same way,
        // the last by about 0.19 s. A refused spark does not hold back its puff.
        if (smoke && i % 8 == 0)
            SpawnFlameSmoke(runtime, Q, 0xC8C85032u, 0.4, S, false, -0.2 * f, 5.0f, 5);
    }

    // The pointer can be dropped because the effect registers itself and the registry deletes it.
    // At the default size the beam gets 30.
    new efEffect::CAzusaSkill7(runtime, P, D, 5.0f * S);
}

}  // namespace tavrin::effect
