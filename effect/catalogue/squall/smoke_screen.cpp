// The smoke screen: a smoke ball and a disc of puffs facing the camera.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "base/math/math_helpers.h"
#include "base/math/random.h"
#include "device/texture/d3d_texture.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/squall/squall.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

constexpr int kRings = 200;
constexpr int kPuffsPerRing = 3;

// The device camera's viewing direction, unit length; zero when there is
// no camera or its eye sits on its look-at point.
D3DXVECTOR3 view_direction(runtime_t& rt) {
    device_camera_t camera;
    if (rt.device() == nullptr || !rt.device()->camera(camera))
        return {0.0f, 0.0f, 0.0f};
    const D3DXVECTOR3 forward = camera.look_at - camera.eye;
    if (!(D3DXVec3Length(&forward) > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &forward);
    return unit;
}

// The rotation that turns (0, 1, 0) onto -v. Parallel directions (the
// camera looking straight along Y) take the perpendicular fallback axis.
//
// Mended: a view direction of no length (no camera, or its eye on its
// look-at point) made a rotation of NaNs; it takes the fallback axis with
// angle 0, so the disc lies flat above the point.
D3DXMATRIX facing_rotation(const D3DXVECTOR3& v) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const float to[3] = {-v.x, -v.y, -v.z};
    float axis[3];
    float angle = 0.0f;
    AxisAngleBetween(up, to, axis, &angle);
    const D3DXVECTOR3 about(axis[0], axis[1], axis[2]);
    D3DXMATRIX M;
    D3DXMatrixRotationAxis(&M, &about, angle);
    return M;
}

}  // namespace

void SpawnSmokeScreen(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnSmokeScreen", position);
    runtime_t& rt = runtime;
    const float* const p = position;
    new efEffect::CSmokeBall(rt, p, 1.0);
    const D3DXMATRIX M = facing_rotation(view_direction(rt));
    for (int A = 0; A < kRings; ++A) {
        const float f = static_cast<float>(A) / static_cast<float>(kRings);
        const float R = 30.0f * std::sqrt(f);
        const float g = 1.0f + f;
        const std::uint32_t rgb = A % 2 == 1 ? 0xF0F0F0u : 0xB4B4B4u;
        for (int k = 0; k < kPuffsPerRing; ++k) {
            const float t = kTwoPi * draw_u(rt);
            const float d = draw_u(rt) * R;
            const D3DXVECTOR3 flat(d * std::cos(t), 10.0f, d * std::sin(t));
            D3DXVECTOR3 offset;
            D3DXVec3TransformNormal(&offset, &flat, &M);
            const float at[3] = {p[0] + offset.x, p[1] + offset.y, p[2] + offset.z};
            const float w = (0.4f + 0.2f * draw_u(rt)) * 5.0f * g;
            const float r0 = kTwoPi * draw_u(rt);
            const double lifetime = (0.8 + 0.4 * draw_u(rt)) / 0.7;
            const std::uint32_t alpha = 140u + XorShift128Next(rt.random) % 60u;
            CBillboard* const puff = register_with(
                u"smoke_00",
                new CBillboard(rt, record(at, w, w, with_alpha(rgb, alpha), r0), 2, lifetime));
            if (puff == nullptr)
                continue;
            puff->depth_test = 0;
            puff->current.colour &= 0x00FFFFFFu;
            const float b = kTwoPi * draw_u(rt);
            const float spread = 0.75f + 0.5f * draw_u(rt);
            const float rise = 15.0f * draw_u(rt);
            set_track<3>(puff->position_track, TrackBallistic, curve_t(CurveLinear),
                         {5.0f * spread * std::cos(b), 0.0f, 5.0f * spread * std::sin(b)},
                         {0.0f, rise, 0.0f});
            set_track<2>(puff->size_track, TrackLerp2, curve_t(CurveLinear), {2.4f * w, 2.4f * w});
            const float turn = r0 + kHalfPi * draw_u(rt) - kQuarterPi;
            set_track<1>(puff->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {turn});
            set_envelope(puff->alpha_track, 0.2f, 0.7f);
            puff->time = -(0.5 + 0.005 * A);
        }
    }
}

}  // namespace tavrin::effect
