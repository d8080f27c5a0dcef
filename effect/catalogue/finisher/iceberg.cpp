// The iceberg: an ice mesh rising out of the floor that pulses at its top
// and shatters over a half-sphere facing the camera.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "device/model/model_instance.h"
#include "effect/catalogue/finisher/finisher.h"
#include "effect/catalogue/finisher/finisher_draws.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_camera.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_view.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;
using finisher::draw_word;
using finisher::flicker_alpha;
using finisher::random_direction;

namespace {

constexpr double kIcebergEnd = 6.8;
// The mesh is hidden 1.3 s after the shatter, but the effect stays alive for another 0.6 s and
// keeps its camera share and mesh until then.
constexpr double kHideFrom = 6.2;
constexpr double kFrostMark = 0.5;
constexpr double kIceMotePeriod = 0.01;
// Also the divisor of the motes' progress, so moving it retimes their climb as well as their end.
constexpr double kMoteEnd = 1.27;
constexpr double kPulseMark = 2.0;
constexpr double kRingMark = 2.7;
// Paces the "ef005" sounds as well as the rings.
constexpr double kRingPeriod = 0.05;
constexpr double kRingEnd = 3.5;
constexpr double kCrackMark = 2.9;
constexpr double kCrackEnd = 3.7;
constexpr double kShatterMark = 4.9;
constexpr double kIceStreakPeriod = 0.01;
// The 0.6 in streaks() is this mark minus kShatterMark. Move one without the other and the streaks
// no longer reach the full spread as they stop.
constexpr double kStreakEnd = 5.5;

constexpr std::uint32_t kBlue = 0xFF6464C8u;
constexpr std::uint32_t kViolet = 0xA0643296u;

// The streaks' and the concentrates' durations: single-precision values
// widened.
constexpr double kConcentrateLife = static_cast<double>(0.15f);
constexpr double kConcentratePeriod = static_cast<double>(0.005f);

// The rotation that turns the up axis onto w, the negated view direction
// (from the look-at point toward the eye); the identity when w is (nearly)
// vertical.
D3DXMATRIX camera_frame(const CEffectView& view) {
    const D3DXVECTOR3 w{-view.direction.x, -view.direction.y, -view.direction.z};
    // For a unit w the length of this axis is the sine of the angle between up and w, which is
    // what the arc sine below relies on.
    D3DXVECTOR3 axis{w.z, 0.0f, -w.x};  // (0, 1, 0) × w
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    D3DXMATRIX frame;
    // A length that is not finite (a broken view) also keeps the identity.
    if (!(length >= 0.000001f) || !std::isfinite(length)) {
        D3DXMatrixIdentity(&frame);
        return frame;
    }
    // Rounding can push the length just above 1, where the arc sine would give NaN, hence the cap.
    float angle = std::asin(std::fmin(length, 1.0f));
    // The arc sine cannot tell an angle from its supplement, so the sign of w.y decides. For w =
    // (0.8, 0.6, 0) the length is 0.8 and the angle about 53 degrees; for (0.8, -0.6, 0) it
    // becomes about 127.
    if (w.y < 0.0f)
        angle = 3.1415927f - angle;
    D3DXMatrixRotationAxis(&frame, &axis, angle);
    return frame;
}

// P + R (q d.x, q |d.y|, q d.z), the offset turned as a direction.
std::array<float, 3> on_half_sphere(const float P[3], const D3DXMATRIX& R, float q,
                                    const float d[3]) {
    // Taking |d.y| folds the lower half of the directions onto the upper one, and the rotation
    // then carries that half round to the eye's side. With q = 10 and d = (0, -1, 0) the offset is
    // (0, 10, 0), which lands 10 units along w. The rotation keeps the distance from P.
    const D3DXVECTOR3 offset{q * d[0], q * std::fabs(d[1]), q * d[2]};
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &offset, &R);
    return {P[0] + turned.x, P[1] + turned.y, P[2] + turned.z};
}

}  // namespace

namespace efEffect {

// Two independent scales meet here: `scale` shapes the mesh, the spread and the height, while
// `size` drives the billboards, rings and cylinders. Changing one alone shifts the pieces against
// the ice.
CIceberg::CIceberg(runtime_t& runtime, const float position[3], const float scale[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      holder(runtime),
      position{position[0], position[1], position[2]},
      size(size),
      spread(70.0f * scale[0]),
      height(60.0f * scale[1]) {
    const call_scope_t reported(runtime, this, "CIceberg", position, scale, size);
    LoadEffectFieldMap(holder, u"ice04", 26, false);
    // Taken before the mesh is checked, because the destructor gives a share back whether or not
    // the mesh loaded.
    GetEffectCamera(runtime).AddUser();
    if (holder.model != nullptr) {
        const D3DXVECTOR3 scaling{scale[0], scale[1], scale[2]};
        const D3DXVECTOR3 translation{position[0], position[1], position[2]};
        D3DXMATRIX world;
        // The null arguments leave out the scaling centre and both rotations, so the matrix scales
        // and then translates.
        D3DXMatrixTransformation(&world, nullptr, nullptr, &scaling, nullptr, nullptr,
                                 &translation);
        holder.model->SetMatrix(&world);
        RebuildModelTangents(holder.model);
        CModel::AdvanceAll(0.0, nullptr);
    }
    PlaySE(runtime, u"ef077b", 100, 0.0);
}

CIceberg::~CIceberg() {
    // The holder drops the mesh after this body; the base leaves the
    // registry last.
    ReleaseCameraShare(runtime());
    StartFieldFadeBack(runtime());
}

// `time` already includes dt, so the step covers the span from `from` to `time`. The marks are
// tested one after another rather than as alternatives, so one long step can set off several, in
// this order. A step that lands at or past 6.8 returns before any of them.
bool CIceberg::Update(double dt) {
    if (holder.model == nullptr || time >= kIcebergEnd)
        return false;
    const double from = time - dt;
    if (PassedMark(kFrostMark))
        frost_cross();
    // The end is tested against the start of the step, so the step that straddles 1.27 still emits
    // its whole count.
    if (time >= 0.0 && from < kMoteEnd)
        motes(EmissionCount(time, dt, kIceMotePeriod), from);
    if (PassedMark(kPulseMark))
        pulse();
    // The same unit of 30 size is worked out again in frost_cross, pulse and ring_circle; keep the
    // four alike or the rings and cylinders lose their proportions.
    const float k = 30.0f * size;
    const float top[3] = {position[0], position[1] + height, position[2]};
    if (PassedMark(kRingMark))
        SpawnBillboardRoot4(runtime(), u"circle_11", top, 0.7, 1.5f * k, kBlue, 5);
    // Here both limits are tested against the end of the step, so a step that crosses 3.5 makes no
    // rings, while the one that crosses 2.7 counts all its ticks, even those before the mark.
    if (time >= kRingMark && time < kRingEnd)
        ring_circle(EmissionCount(time, dt, kRingPeriod));
    if (PassedMark(kCrackMark))
        PlaySE(runtime(), u"ef806", 100, 0.0);
    if (time >= kCrackMark && time < kCrackEnd) {
        const std::uint32_t n = EmissionCount(time, dt, kRingPeriod);
        // A step that crosses several ticks starts that many sounds together.
        for (std::uint32_t i = 0; i < n; ++i)
            PlaySE(runtime(), u"ef005", 100, 0.0);
    }
    if (PassedMark(kShatterMark))
        shatter();
    if (time >= kShatterMark && from < kStreakEnd)
        streaks(EmissionCount(time, dt, kIceStreakPeriod), from);
    // Runs again at each later step, which is harmless since the bit is already clear. The check
    // at the top guarantees a mesh here.
    if (time >= kHideFrom)
        holder.model->flags &= static_cast<std::uint8_t>(~CModel::kVisible);
    return true;
}

void CIceberg::frost_cross() {
    runtime_t& rt = runtime();
    const float k = 30.0f * size;
    SpawnBillboardRoot4(rt, u"circle_11", position, 1.0, 0.8f * k, kBlue, 5);
    SpawnCylinderModel(rt, position, kViolet, 0.7f * k, kBlue, 1.0f, 1.2);
    SpawnCylinderModelFade(rt, position, kViolet, 1.6f * k, kBlue, 1.0f, 1.2);
    // Each billboard keeps one side at 0.4 k and grows the other from 0 to 1.6 k. With size 1 that
    // is 12 fixed and 48 grown; the second swaps the axes, and the shared quarter-pi turn sets the
    // cross on its diagonals.
    const std::array<float, 2> starts[2] = {{0.4f * k, 0.0f}, {0.0f, 0.4f * k}};
    const std::array<float, 2> ends[2] = {{0.4f * k, 1.6f * k}, {1.6f * k, 0.4f * k}};
    for (int i = 0; i < 2; ++i) {
        CBillboard* const b = register_with(
            u"cross_01",
            new CBillboard(rt, record(position, starts[i][0], starts[i][1], kBlue, kQuarterPi), 5,
                           1.0));
        if (b == nullptr)
            continue;
        b->depth_test = 0;
        set_envelope(b->alpha_track, 0.1f, 0.8f);
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), ends[i]);
    }
    for (const char16_t* key : {u"ef933", u"ef075", u"ef805"})
        PlaySE(rt, key, 100, 0.0);
}

// Each tick makes up to three billboards, one cross and two balls, so at 0.01 s over 1.27 s the
// climb comes to roughly 380.
void CIceberg::motes(std::uint32_t count, double from) {
    runtime_t& rt = runtime();
    const float s = size;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Ticks are placed in time from the start of the step, so several in one step come out at
        // different heights instead of in a clump.
        const double tau = from + kIceMotePeriod * i;
        const auto f = static_cast<float>(tau / kMoteEnd);
        const float c = f * f * f;
        const float a = c * s + 1.0f;
        // The cube makes the climb slow at first and fast at the end. With size 1 and height 60,
        // tau 0.635 gives c = 0.125 and a height of -1.25, still under the floor; at 1.27 it
        // reaches +60, the top used by pulse().
        const float y = position[1] - 10.0f * s + c * (height + 10.0f * s);
        {
            // The draws share one random state, so their order matters: moving a line changes the
            // values that follow. A refused piece also skips its remaining draws.
            const double life = 1.0 + 0.2 * draw_U(rt);
            const float r = (0.5f * draw_u(rt) + 0.5f) * a;
            const float rotation = kTwoPi * draw_u(rt);
            const std::uint32_t colour = flicker_alpha(rt, 0x6464C8u);
            float d[3];
            random_direction(rt, d);
            const float m = 10.0f * a * draw_u(rt);
            const float at[3] = {position[0] + m * d[0], y + m * d[1], position[2] + m * d[2]};
            if (CBillboard* const b = register_with(
                    u"cross_00", new CBillboard(rt, record(at, r, r, colour, rotation), 5, life))) {
                // The fall is tied to the mote's own size, so large ones drop faster; a draw of
                // 0.5 gives -5 r.
                const float fall = -(2.0f * draw_u(rt) + 4.0f) * r;
                set_track<3>(b->position_track, TrackRate3, curve_t(CurvePow2), {0.0f, fall, 0.0f});
                set_track<1>(b->alpha_track, TrackFadeInHoldOut, curve_t(CurveFlicker, rt.random),
                             {0.0f}, {1.0f});
            }
        }
        for (int j = 1; j <= 2; ++j) {
            const double life = 1.0 + 0.2 * draw_U(rt);
            // j makes the second ball twice as large for the same draw, and picks its colour.
            const float z = (draw_u(rt) + 0.5f) * a * static_cast<float>(j);
            const std::uint32_t colour = flicker_alpha(rt, j == 1 ? 0x643296u : 0x6464C8u);
            float d[3];
            random_direction(rt, d);
            const float m = 6.0f * a * draw_u(rt);
            const float at[3] = {position[0] + m * d[0], y + m * d[1], position[2] + m * d[2]};
            if (CBillboard* const b = register_with(
                    u"ball_02", new CBillboard(rt, record(at, z, z, colour), 5, life))) {
                const float fall = -(2.0f * draw_u(rt) + 4.0f) * z;
                set_track<3>(b->position_track, TrackRate3, curve_t(CurvePow2), {0.0f, fall, 0.0f});
            }
        }
    }
}

void CIceberg::pulse() {
    runtime_t& rt = runtime();
    const float k = 30.0f * size;
    // The height comes from `scale` and not from `size`, which keeps the pulse at the point where
    // the motes' climb ends.
    const float top[3] = {position[0], position[1] + height, position[2]};
    SpawnCylinderModel(rt, top, kViolet, 3.6f * k, kBlue, 1.0f, 0.5);
    SpawnBillboardRoot4(rt, u"circle_11", top, 0.7, 2.0f * k, kBlue, 5);
    new CConcentrate(rt, top, 40.0f * size, 0.3f, 0x786464C8u, 5, kConcentrateLife,
                     kConcentratePeriod);
    for (const char16_t* key : {u"ef051", u"ef093", u"ef095"})
        PlaySE(rt, key, 100, 0.0);
}

void CIceberg::ring_circle(std::uint32_t count) {
    runtime_t& rt = runtime();
    const float k = 30.0f * size;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float phi = kTwoPi * draw_u(rt);
        // The draw is used without a square root, so evenly spread draws crowd the rings towards
        // the axis instead of filling the disc evenly.
        const float rho = spread * draw_u(rt);
        const float at[3] = {position[0] + rho * std::cos(phi), position[1] + height,
                             position[2] + rho * std::sin(phi)};
        const float ring = (0.6f * draw_u(rt) + 0.9f) * k;
        SpawnBillboardRoot4(rt, u"circle_11", at, 0.7, ring, kBlue, 5);
        PlaySE(rt, u"ef933", 100, 0.0);
    }
}

// Three bands and two concentrates mark the break, then 64 shards and 64 chips fly out from the
// foot, each to its own point on the half-sphere.
void CIceberg::shatter() {
    runtime_t& rt = runtime();
    const float s = size;
    const float* const P = position;
    const float Q[3] = {P[0], P[1] + 3.0f * s, P[2]};
    for (int i = 0; i < 3; ++i) {
        // The bands start at 0, -0.05 and -0.1, so they open one after another.
        if (CEffectModel* const band =
                SpawnCylinderModel(rt, Q, 0xC8643296u, 64.0f * s, 0xC86464C8u, 0.3f, 0.5))
            band->time = -0.05 * i;
    }
    for (const std::uint32_t colour : {0x78FFFFFFu, 0x786464C8u})
        new CConcentrate(rt, Q, 48.0f * s, 0.2f, colour, 5, kConcentrateLife, kConcentratePeriod);
    // Taken once for the whole burst, so the pieces share one half-sphere and do not follow the
    // camera if it turns afterwards.
    const D3DXMATRIX R = camera_frame(rt.view);
    for (int i = 0; i < 64; ++i) {
        const double life = 0.7 + 0.4 * draw_U(rt);
        const float z = (2.0f * draw_u(rt) + 2.0f) * s;
        auto* const made = new CBBAfter(rt, record(P, z, z, 0x006464C8u), 5, life);
        // Drawn before the shard is registered, so a refused shard still uses up this value but
        // not its direction or alpha draws. A draw of 0.5 gives a reach of 50 s; the chips below
        // get 65 s.
        const float q = (0.6f * draw_u(rt) + 0.7f) * 50.0f * s;
        CBBAfter* const shard = register_with(u"cross_00", made);
        if (shard == nullptr)
            continue;
        float d[3];
        random_direction(rt, d);
        const std::array<float, 3> target = on_half_sphere(P, R, q, d);
        // This track takes an end point in world space, not an offset, which is why on_half_sphere
        // adds P.
        set_track<3>(shard->position_track, TrackLerp3, curve_t(CurveRoot2), target);
        set_track<1>(shard->alpha_track, TrackLerpScalar, curve_t(CurveFlicker, rt.random),
                     {0.2f * draw_u(rt) + 0.7f});
        shard->after_lifetime = life / 3.0;
    }
    for (int i = 0; i < 64; ++i) {
        const bool second = RandomRange(RandomRangePair{0, 2147483647}, rt.random) % 2 != 0;
        const double life = 0.9 + 0.5 * draw_U(rt);
        const float z = (4.0f * draw_u(rt) + 4.0f) * s;
        const float q = (0.6f * draw_u(rt) + 0.7f) * 65.0f * s;
        const float rotation = kTwoPi * draw_u(rt);
        const std::uint32_t colour = flicker_alpha(rt, 0x6464C8u);
        // The default is the lower right quarter, which the "ice_04" chips keep.
        std::array<float, 4> uv{0.5f, 0.5f, 1.0f, 1.0f};
        if (second) {
            // One quarter of the 2 × 2 sheet, never the lower left one.
            std::uint32_t c = draw_word(rt) % 3u;
            // Cell 2 would be the lower left quarter, so it is sent to 3: c = 3 gives u0 = 0.5 and
            // v0 = 0.5. That makes the lower right come up for two of the three remainders.
            if (c == 2u)
                c = 3u;
            const float u0 = 0.5f * static_cast<float>(c % 2u);
            const float v0 = 0.5f * static_cast<float>(c / 2u);
            uv = {u0, v0, u0 + 0.5f, v0 + 0.5f};
        }
        CBillboard* const chip = register_with(
            second ? u"ice_05" : u"ice_04",
            new CBillboard(rt, record(P, z, z, colour, rotation, 0.0f, 0.0f, uv), 5, life));
        if (chip == nullptr)
            continue;
        float d[3];
        random_direction(rt, d);
        set_track<3>(chip->position_track, TrackLerp3, curve_t(CurveRoot2),
                     on_half_sphere(P, R, q, d));
        // Taking pi off the draw lets chips turn either way; a draw of 0.5 gives no spin.
        set_track<1>(chip->rotation_track, TrackRateScalar, curve_t(CurveLinear),
                     {kTwoPi * draw_u(rt) - kPi});
        set_envelope(chip->alpha_track, 0.1f, 0.8f);
    }
    for (const char16_t* key : {u"ef093", u"ef095", u"ef376"})
        PlaySE(rt, key, 100, 0.0);
    PlaySE(rt, u"ef382", 95, 0.0);
    PlaySE(rt, u"ef806", 100, 0.0);
}

void CIceberg::streaks(std::uint32_t count, double from) {
    runtime_t& rt = runtime();
    const float* const P = position;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double tau = from + kIceStreakPeriod * i;
        // Progress from the shatter to the end of the streaks. At tau 5.05 it is 0.25, whose root
        // puts the reach at half the spread, so the streaks run out quickly and then slow.
        const auto g = static_cast<float>((tau - kShatterMark) / 0.6);
        // Mended: the first emissions of the step passing 4.9 lie before
        // it, and the square root of their negative g put the streaks at
        // NaN; they start from the foot.
        const float Rg = spread * std::sqrt(g > 0.0f ? g : 0.0f);
        for (int j = 1; j <= 2; ++j) {
            const double life = 0.7 + 0.1 * draw_U(rt);
            const float z = (2.0f * draw_u(rt) + 2.0f) * static_cast<float>(j);
            const std::uint32_t colour = flicker_alpha(rt, 0x6464C8u);
            float d[3];
            random_direction(rt, d);
            const float m = Rg * draw_u(rt);
            // The direction is used whole here, without on_half_sphere, so the streaks start
            // inside a full ball round the foot and some lie below it.
            const float at[3] = {P[0] + m * d[0], P[1] + m * d[1], P[2] + m * d[2]};
            CBillboard* const b = register_with(
                u"ball_02", new CBillboard(rt, record(at, 0.4f * z, z, colour), 5, life));
            if (b == nullptr)
                continue;
            const float rise = (2.0f * draw_u(rt) + 2.0f) * z;
            set_track<3>(b->position_track, TrackRate3, curve_t(CurveLinear), {0.0f, rise, 0.0f});
            // The streak narrows while it lengthens: for z = 3 it goes from 1.2 by 3 to 0.3 by 15.
            // z depends on the draw and j, not on `size`.
            set_track<2>(b->size_track, TrackLerp2, curve_t(CurveLinear), {0.1f * z, 5.0f * z});
            set_envelope(b->alpha_track, 0.1f, 0.7f);
        }
    }
}

}  // namespace efEffect

}  // namespace tavrin::effect
