// Lightning volts shot sideways from a point, and the sprays that fan
// short runs around one.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// A spray's step: pi / 8.
constexpr float kSprayStep = 0.3926991f;

}  // namespace

namespace efEffect {

// Builds the holder that times the volt and marks it on screen, then the three runs that are seen.
// A registerNow of 0 gives the base class no category, and startTime reaches the base clock only,
// not the holder or the runs.
CLightningVolt::CLightningVolt(runtime_t& runtime, const float position[3], float size,
                               std::uint8_t registerNow, double startTime, float angle,
                               float length)
    : CEffect(runtime, 5, 1, 1, startTime, registerNow != 0 ? 5 : 0),
      registered(registerNow != 0 ? 1 : 0) {
    const call_scope_t reported(runtime, this, "CLightningVolt", position, size, registerNow,
                                startTime, angle, length);
    const float* const p = position;
    const float end[3] = {p[0] + length * std::cos(angle), p[1] + 0.0f,
                          p[2] + length * std::sin(angle)};
    const float mid[3] = {(p[0] + end[0]) / 2.0f, (p[1] + end[1]) / 2.0f, (p[2] + end[2]) / 2.0f};
    // Life grows with length, so the volt travels at the same speed whatever its length: 10 units
    // take 0.2 s, 50 units take 1 s.
    const double life = 0.02 * static_cast<double>(length);
    holder = std::make_unique<CBillboard>(
        runtime, record(p, 0.0f, size / 2.0f, 0xFFFFFFFFu, 0.0f, -angle, 0.0f), 5, life);
    // The holder moves from the point to the far end over its life.
    set_track<3>(holder->position_track, TrackLerp3, curve_t(CurveLinear),
                 {end[0], end[1], end[2]});
    // The height starts and ends at size / 2, so only the width changes. For a length of 10 it
    // reaches 5 at 0.1 s, holds until 0.17 s and is back at 0 at 0.2 s.
    set_track<2>(holder->size_track, TrackLerp2, curve_t(CurveRise50Fall85),
                 {length / 2.0f, size / 2.0f});
    set_track<2>(holder->pivot_track, TrackLerp2, curve_t(CurveLinear), {angle, 0.0f});
    // Mended: the segment count came from the length unchecked, so a NaN
    // or huge length gave a wild count; it saturates (NaN 0, the run's own
    // count then).
    const std::int32_t segments = SaturateToInt32(std::trunc(length / 2.0f));
    // One heavier run and two lighter ones share the same path and the holder's life. A length of
    // 9 asks for 4 segments.
    for (int i = 0; i < 3; ++i)
        SpawnLightningRun(runtime, u"thunder_04", p, mid, end, (i == 0 ? 0.35f : 0.15f) * size,
                          0.9f * size, segments, length / 10.0f, life);
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef931", 100, 0.0);
}

CLightningVolt::~CLightningVolt() = default;

// The holder alone decides when the volt ends; the runs are not kept here or consulted.
bool CLightningVolt::Update(double dt) {
    return HolderDrivenUpdate(*this, holder.get(), dt);
}

void CLightningVolt::CollectScreenRects(std::vector<screen_rect_t>& rects) {
    if (holder != nullptr)
        rects.push_back(HolderRectTwiceHigh(*holder));
}

}  // namespace efEffect

efEffect::CLightningVolt* SpawnLightningSpray(runtime_t& runtime, const EffectRequest& request,
                                              std::uint8_t registerNow) {
    const call_scope_t reported(runtime, "SpawnLightningSpray", request, registerNow);
    const float* const p = request.position;
    const float scale = request.scale[0];
    SpawnShine(runtime, p, 0x00C86432u, 3.0f * scale, 0x00C83232u, 0.5, 0.0);
    D3DXMATRIX turn;
    // The added half turn and the negative factor f below cancel out, so the fan opens around +z
    // turned by the request's angle. With angle 0, k 1, side 1 and f -4, the run's offset is about
    // (1.53, 0, 6.28).
    D3DXMatrixRotationY(&turn, request.rotation[0] + kPi);
    // Mended: the segment count came from the scale unchecked; it saturates.
    const std::int32_t segments = SaturateToInt32(std::trunc(3.0f * scale));
    for (int k = 1; k <= 3; ++k) {
        const float a = static_cast<float>(k) * kSprayStep;
        for (const float side : {-1.0f, 1.0f}) {
            const D3DXVECTOR3 d{side * std::sin(a), 0.0f, 1.7f * std::cos(a)};
            D3DXVECTOR3 turned;
            D3DXVec3TransformNormal(&turned, &d, &turn);
            // One draw for each run, in the order k 1 to 3 and side -1 before 1. Changing the
            // loops would hand different random values to everything drawn later. The factor does
            // not depend on the scale.
            const float f = -(4.0f + 2.0f * draw_u(runtime));
            const float v[3] = {f * turned.x, f * turned.y, f * turned.z};
            const float end[3] = {p[0] + v[0], p[1] + v[1], p[2] + v[2]};
            const float bend[3] = {p[0] + v[0] / 2.0f, p[1] + v[1] / 2.0f, p[2] + v[2] / 2.0f};
            CLightningRun* const run =
                SpawnLightningRun(runtime, u"thunder_04", p, bend, end, 0.2f * scale, 0.8f * scale,
                                  segments, 0.7f * scale, 0.3);
            run->depth_test = 0;
            // Negative times hold the outer pairs back: k 1, 2 and 3 start at 0, -0.02 and -0.04.
            run->time = 0.0 - 0.02 * (k - 1);
        }
    }
    return new efEffect::CLightningVolt(runtime, p, scale, registerNow, request.time,
                                        request.rotation[0], request.param1());
}

}  // namespace tavrin::effect
