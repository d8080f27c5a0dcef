// The turning yin-yang sign with its rings, streaks and motes.

#include <cmath>

#include "base/math/d3dx_math.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The shade of a toggled piece: its alpha over grey, and its layer (6 the
// lighter blend, 5 the other).
std::uint32_t grey(std::uint32_t alpha) {
    // The alpha lands in the top byte, so it has to fit 0 to 255. The callers below pass values
    // from 60 to 240.
    return alpha << 24 | 0x808080u;
}

// Callers pass the toggle's value from before the flip, the same value that picked the alpha, so
// the dimmer pieces go to layer 5 and the brighter ones to 6.
std::int32_t toggled_layer(bool old) {
    return old ? 5 : 6;
}

}  // namespace

namespace efEffect {

CYinyang::CYinyang(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 5),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CYinyang", position, size);
}

// Runs four separate emitters, each with its own period. Streaks and motes take their random
// numbers from the same runtime, so moving a draw changes every later piece. The result is true on
// every path, so the effect does not end itself.
bool CYinyang::Update(double dt) {
    runtime_t& rt = runtime();
    const float* const p = position;
    const float s = size;
    const double t0 = time - dt;

    const std::uint32_t signs = EmissionCount(time, dt, 0.03);
    for (std::uint32_t j = 0; j < signs; ++j) {
        // Each sign takes its angle from its own instant, at half a radian a second, so several
        // signs in one long step still get evenly spaced angles. With t0 = 0.06, the sign j = 1
        // starts at (0.06 + 0.03) * 0.5 = 0.045.
        const auto r = static_cast<float>((t0 + 0.03 * j) * 0.5);
        CPrimitive* const b = register_with(
            u"yinyang",
            new CPrimitive(rt, record(p, 0.9f * s, 0.9f * s, 0x24FFFFFFu, r), 2, 0, kUpAxis, 0.5));
        if (b == nullptr)
            continue;
        set_track<1>(b->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {r + 0.1f});
        set_envelope(b->alpha_track, 0.3f, 0.7f);
    }

    const std::uint32_t rings = EmissionCount(time, dt, 0.7);
    for (std::uint32_t j = 0; j < rings; ++j) {
        // The old toggle value picks both alpha and layer: 0.7 * 160 = 112 on layer 5, or 1.4 *
        // 160 = 224 on layer 6. The flip comes before registration, so a ring that fails to
        // register still uses up its turn.
        const bool o = ring_toggle;
        const auto alpha = static_cast<std::uint32_t>((o ? 0.7 : 1.4) * 160);
        const std::int32_t layer = toggled_layer(o);
        ring_toggle = !ring_toggle;
        CPrimitive* const b = register_with(
            u"circle_04",
            new CPrimitive(rt, record(p, 0.8f * s, 0.8f * s, grey(alpha)), layer, 0, kUpAxis, 2.4));
        if (b == nullptr)
            continue;
        set_track<2>(b->size_track, TrackLerp2, curve_t(CurveRoot2), {1.2f * s, 1.2f * s});
        set_envelope(b->alpha_track, 0.1f, 0.7f);
    }

    const std::uint32_t streaks = EmissionCount(time, dt, 0.05);
    for (std::uint32_t j = 0; j < streaks; ++j) {
        const bool o = streak_toggle;
        const auto alpha = static_cast<std::uint32_t>((o ? 0.6 : 1.5) * 160);
        const std::int32_t layer = toggled_layer(o);
        streak_toggle = !streak_toggle;
        const float w = (0.2f + 0.2f * draw_u(rt)) * s;
        // For a draw from 0 to 1 this runs from 0.81 to 0.9, which keeps the streaks near the rim.
        const float d = (0.899999976f + 0.100000024f * draw_u(rt)) * 0.900000036f;
        const float a = draw_u(rt) * kTwoPi;
        const float q[3] = {p[0] + d * s * std::cos(a), p[1] + 0.0f, p[2] + d * s * std::sin(a)};
        CPrimitive* const b = register_with(
            u"ball_03",
            new CPrimitive(rt, record(q, 0.1f * w, 2.0f * w, grey(alpha)), layer, 0, kUpAxis, 1.2));
        if (b == nullptr)
            continue;
        // The target keeps the angle of the start but lies 1.125 times as far out and 0.9 to 1.35
        // sizes higher, so the streaks lean outwards as they rise.
        const float target[3] = {p[0] + 1.125f * d * s * std::cos(a),
                                 p[1] + (0.9f + 0.45f * draw_u(rt)) * s,
                                 p[2] + 1.125f * d * s * std::sin(a)};
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear),
                     {target[0], target[1], target[2]});
        set_envelope(b->alpha_track, 0.2f, 0.8f);
        const D3DXVECTOR3 along(target[0] - q[0], target[1] - q[1], target[2] - q[2]);
        D3DXVECTOR3 axis;
        D3DXVec3Normalize(&axis, &along);
        b->axis[0] = axis.x;
        b->axis[1] = axis.y;
        b->axis[2] = axis.z;
        b->mode = 1;
        b->face_camera = 1;
    }

    const std::uint32_t motes = EmissionCount(time, dt, 0.05);
    for (std::uint32_t j = 0; j < motes; ++j) {
        const bool o = mote_toggle;
        const auto alpha = static_cast<std::uint32_t>((o ? 0.6 : 0.9) * 100);
        const float a = draw_u(rt) * kTwoPi;
        // The radius is drawn evenly, without a square root, so motes crowd towards the centre.
        const float r = draw_u(rt) * s;
        const float q[3] = {p[0] + r * std::cos(a), p[1] + 0.0f, p[2] + r * std::sin(a)};
        // Texture, alpha and layer all hang on the old toggle value, so the flip must come after
        // all three.
        const char16_t* const key = o ? u"ball_02" : u"ball_03";
        const std::int32_t layer = toggled_layer(o);
        mote_toggle = !mote_toggle;
        const float w = (0.2f + 0.2f * draw_u(rt)) * s;
        CBillboard* const b =
            register_with(key, new CBillboard(rt, record(q, w, 2.0f * w, grey(alpha)), layer, 1.4));
        if (b == nullptr)
            continue;
        set_track<3>(b->position_track, TrackLerp3, curve_t(CurveLinear),
                     {q[0], p[1] + (2.0f + 0.5f * draw_u(rt)) * s, q[2]});
        set_envelope(b->alpha_track, 0.1f, 0.7f);
    }
    return true;
}

}  // namespace efEffect

}  // namespace tavrin::effect
