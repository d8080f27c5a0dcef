#pragma once

// Drawing something nearer the camera without changing its size on the
// screen: the position moves toward the eye and its scale shrinks by the same
// ratio, so that its projection stays put while it wins the depth test
// against what stood in front of it.

#include "base/math/d3dx_math.h"

// With dist = |position - eye|: false, nothing changed, when d is 0 or dist
// is not above 0; m = max(dist - d, min(dist, 5)); false when m is not above
// 0; else factor *= m / dist, position = eye + (position - eye) * m / dist,
// true. The position therefore comes up to d nearer, never closer than 5
// units (or its own distance when that is smaller).
bool PullTowardCameraEye(D3DXVECTOR3& position, float& factor, float d, const D3DXVECTOR3& eye);

// The same toward the device owner's current camera eye; false without an
// owner.
bool PullTowardCameraEye(D3DXVECTOR3& position, float& factor, float d);
