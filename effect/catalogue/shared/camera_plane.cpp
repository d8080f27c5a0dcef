/*
 * Finds the rotation from the vertical to the view direction, reading the angle's sine from the
 * length of their cross product; this relies on a direction of unit length.
 */
#include "effect/catalogue/shared/camera_plane.h"

#include <cmath>

#include "effect/runtime/effect_view.h"

namespace tavrin::effect {

D3DXMATRIX CameraPlaneRotation(const CEffectView& view) {
    const D3DXVECTOR3 c = view.direction;
    D3DXVECTOR3 axis{c.z, 0.0f, -c.x};  // (0, 1, 0) × c
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float turn = 0.0f;
    if (length < 1e-6f || !std::isfinite(length)) {
        // Looking straight down or up: any horizontal axis will do.
        axis = D3DXVECTOR3{-1.0f, 0.0f, 0.0f};
    } else {
        // Rounding can push the length just over 1, where asin would return NaN.
        turn = std::asin(std::fmin(length, 1.0f));
    }
    // A sine fits two angles, and the sign of y picks one: (0.6, -0.8, 0) gives π - 0.6435 =
    // 2.498.
    if (c.y < 0.0f)
        turn = 3.1415927f - turn;
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &axis, turn);
    return rotation;
}

}  // namespace tavrin::effect
