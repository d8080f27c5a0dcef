// Pulling a drawing toward the camera eye.

#include "device/gfx/camera_pull.h"

#include <algorithm>

#include "device/gfx/d3d_application.h"

namespace {

// Pulling stops at this distance from the eye.
constexpr float kNearest = 5.0f;

}  // namespace

bool PullTowardCameraEye(D3DXVECTOR3& position, float& factor, float d, const D3DXVECTOR3& eye) {
    if (d == 0.0f)
        return false;
    const D3DXVECTOR3 away = position - eye;
    const float dist = D3DXVec3Length(&away);
    // The negated test also refuses a NaN distance, and it keeps the divisor below above zero.
    if (!(dist > 0.0f))
        return false;
    // With d = 10, a point 30 away moves to 20, one 12 away stops at 5 and one 3 away stays at 3.
    const float m = std::max(dist - d, std::min(dist, kNearest));
    if (!(m > 0.0f))
        return false;
    const float ratio = m / dist;
    factor *= ratio;
    position = eye + away * ratio;
    return true;
}

bool PullTowardCameraEye(D3DXVECTOR3& position, float& factor, float d) {
    if (!g_D3DApplication)
        return false;
    return PullTowardCameraEye(position, factor, d, g_D3DApplication->eye);
}
