/*
 * Moves a shared camera along key frames and hands the result to the device. Start sets the clock,
 * Advance turns elapsed time into a sampled key in `current`, and Apply builds the eye position
 * from that key, so Advance has to run before Apply within a frame. The key path lives as long as
 * someone is counted in `users`.
 */
#include "effect/runtime/effect_camera.h"

#include <algorithm>
#include <cstddef>

#include "base/math/d3dx_math.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_view.h"

namespace tavrin::effect {

// Gives the fields one flat numbering, 0 to 12, for the operators below; i must stay in that
// range, as a negative one would index before look_at.
float& EffectKeyframe::component(int i) {
    if (i < 3)
        return look_at[i];
    if (i < 6)
        return carried[i - 3];
    if (i < 9)
        return up[i - 6];
    switch (i) {
        case 9:
            return yaw;
        case 10:
            return pitch;
        case 11:
            return extra;
        default:
            return distance;
    }
}

float EffectKeyframe::component(int i) const {
    return const_cast<EffectKeyframe*>(this)->component(i);
}

EffectKeyframe operator-(const EffectKeyframe& a, const EffectKeyframe& b) {
    EffectKeyframe out;
    for (int i = 0; i < EffectKeyframe::kFloatCount; ++i)
        out.component(i) = a.component(i) - b.component(i);
    return out;
}

EffectKeyframe operator+(const EffectKeyframe& a, const EffectKeyframe& b) {
    EffectKeyframe out;
    for (int i = 0; i < EffectKeyframe::kFloatCount; ++i)
        out.component(i) = a.component(i) + b.component(i);
    return out;
}

// With the other two operators this makes a plain linear mix, angles included: a yaw going from
// 3.0 to -3.0 passes through 0 instead of wrapping.
EffectKeyframe operator*(const EffectKeyframe& a, float scale) {
    EffectKeyframe out;
    for (int i = 0; i < EffectKeyframe::kFloatCount; ++i)
        out.component(i) = a.component(i) * scale;
    return out;
}

EffectKeyframe& CEffectCamera::SampleKeys(EffectKeyframe& out, double x) const {
    if (keys.empty())
        return out;
    if (x >= 1.0 || interpolate == 0.0) {
        out = keys.back();
        return out;
    }
    if (x <= 0.0) {
        out = keys.front();
        return out;
    }
    if (keys.size() == 1) {
        out = keys.front();
        return out;
    }
    // Two keys are spread over the whole of 0..1, and key_times is not consulted.
    if (keys.size() == 2) {
        out = keys[0] + (keys[1] - keys[0]) * static_cast<float>(x);
        return out;
    }
    // Times beyond the table hold no segment.
    const std::size_t segments = std::min(keys.size(), key_times.size());
    for (std::size_t i = 0; i + 1 < segments; ++i) {
        // With times 0, 0.25 and 1, x = 0.5 falls in the second segment, a third of the way along.
        // The half-open test never matches two equal times, so the division below cannot be by
        // zero.
        if (key_times[i] <= x && x < key_times[i + 1]) {
            const double within = (x - key_times[i]) / (key_times[i + 1] - key_times[i]);
            out = keys[i] + (keys[i + 1] - keys[i]) * static_cast<float>(within);
            return out;
        }
    }
    out = keys.back();
    return out;
}

void CEffectCamera::Advance(double dt) {
    if (duration != 0.0) {
        elapsed += dt;
        double u = elapsed / duration;
        if (curve)
            u = curve(u);
        SampleKeys(current, u);
        // Judged on the curved value, so a curve that reaches 1 early ends the animation there.
        if (u >= 1.0)
            duration = 0.0;
    }
}

void CEffectCamera::Apply(effect_device_t& device, CEffectView& view) const {
    if (users == 0 || keys.empty())
        return;
    D3DXMATRIX back;
    D3DXMatrixTranslation(&back, 0.0f, 0.0f, -current.distance);
    D3DXMATRIX pitch_turn;
    D3DXMatrixRotationX(&pitch_turn, current.pitch);
    D3DXMATRIX yaw_turn;
    D3DXMatrixRotationY(&yaw_turn, current.yaw);
    D3DXMATRIX to_look_at;
    D3DXMatrixTranslation(&to_look_at, current.look_at[0], current.look_at[1], current.look_at[2]);
    D3DXMATRIX m;
    // Row vectors apply the leftmost matrix first: step back, pitch, yaw, then move to the target.
    // With distance 10, no angles and look-at (1, 2, 3), the eye is (1, 2, -7).
    D3DXMatrixMultiply(&m, &back, &pitch_turn);
    D3DXMatrixMultiply(&m, &m, &yaw_turn);
    D3DXMatrixMultiply(&m, &m, &to_look_at);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 eye;
    D3DXVec3TransformCoord(&eye, &origin, &m);
    const D3DXVECTOR3 look_at(current.look_at);
    const D3DXVECTOR3 up(current.up);
    device.set_camera(eye, look_at, up);
    // Comes after set_camera, because the view is worked out from the camera the device now has.
    view.UpdateFromCamera(device);
}

void CEffectCamera::RemoveUser() {
    // Keeps the count from going negative when an effect leaves after Reset has already zeroed it.
    if (users == 0)
        return;
    --users;
    if (users != 0)
        return;
    keys.clear();
    key_times.clear();
    second.clear();
    interpolate = 0.0;
}

void CEffectCamera::Start(double seconds, curve_t easing) {
    duration = seconds;
    elapsed = 0.0;
    curve = easing;
}

void CEffectCamera::Reset() {
    keys.clear();
    key_times.clear();
    second.clear();
    interpolate = 0.0;
    duration = 0.0;
    users = 0;
}

}  // namespace tavrin::effect
