/*
 * Computes offsets and angles in the convention where yaw 0 points along +z and a positive pitch
 * points down, and solves small linear systems. spherical_offset and direction_angles are inverses
 * up to rounding for a positive distance and a pitch within a quarter turn. The functions share no
 * state.
 */
#include "battle/presentation/interface/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::Interface {

// The two directions mirror each other across the facing line, both behind the unit. For angle 0
// the offset is about (2.61, 0, -2.70), and with `flag` about (-2.61, 0, -2.70).
D3DXVECTOR3 satellite_offset(float angle, bool flag) {
    constexpr float kBeside = 2.3736477f;  // 136 degrees
    constexpr float kAcross = 3.9095376f;  // 224 degrees
    constexpr float kLength = 3.75f;
    const float yaw = angle + (flag ? kAcross : kBeside);
    // The origin moved by (0, 0, length) and turned by the yaw about Y, as a
    // row vector: the zero terms of the product add nothing.
    return D3DXVECTOR3(kLength * std::sin(yaw), 0.0f, kLength * std::cos(yaw));
}

// The translation must come first: turning the origin before moving it would leave it at the
// origin, and the angles would have no effect. For yaw 0, pitch pi / 2 and distance 2 the result
// is about (0, -2, 0).
D3DXVECTOR3 spherical_offset(float yaw, float pitch, float distance) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    D3DXMATRIX factor;
    if (distance != 0.0f) {
        D3DXMatrixTranslation(&factor, 0.0f, 0.0f, distance);
        D3DXMatrixMultiply(&m, &m, &factor);
    }
    if (pitch != 0.0f) {
        D3DXMatrixRotationX(&factor, pitch);
        D3DXMatrixMultiply(&m, &m, &factor);
    }
    if (yaw != 0.0f) {
        D3DXMatrixRotationY(&factor, yaw);
        D3DXMatrixMultiply(&m, &m, &factor);
    }
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &origin, &m);
    return out;
}

direction_angles_t direction_angles(const D3DXVECTOR3& v) {
    direction_angles_t angles;
    angles.length = D3DXVec3Length(&v);
    angles.yaw = std::atan2(v.x, v.z);
    // Keeps the division below from becoming 0 / 0, which would give a NaN that the clamp lets
    // through.
    if (angles.length == 0.0f) {
        angles.pitch = std::numbers::pi_v<float> / 2.0f;
    } else {
        angles.pitch = std::asin(std::clamp(-v.y / angles.length, -1.0f, 1.0f));
    }
    return angles;
}

bool solve_3x3(std::array<double, 12>& m) {
    // Elimination works on a copy, so a bad pivot found at a later column still leaves the
    // caller's matrix untouched.
    std::array<double, 12> w = m;
    const auto at = [&w](int row, int column) -> double& { return w[column * 3 + row]; };
    for (int k = 0; k < 3; ++k) {
        // The pivot is held by value because the loop below overwrites its cell with 1 at c == k;
        // dividing by the cell itself would leave the later columns unscaled.
        const double pivot = at(k, k);
        if (pivot == 0.0 || !std::isfinite(pivot))
            return false;
        for (int c = 0; c < 4; ++c) {
            at(k, c) /= pivot;
        }
        for (int r = 0; r < 3; ++r) {
            if (r == k)
                continue;
            // Saved before the loop for the same reason: the cell becomes 0 at c == k, while the
            // columns after it still need the old factor.
            const double factor = at(r, k);
            for (int c = 0; c < 4; ++c) {
                at(r, c) -= factor * at(k, c);
            }
        }
    }
    m = w;
    return true;
}

}  // namespace tavrin::Interface
