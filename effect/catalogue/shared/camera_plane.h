#pragma once

// The plane that faces the camera: the rotation that turns the ground plane
// (normal (0, 1, 0)) so that its normal runs along the view direction.
// Effects that spread pieces on a disc facing the eye place them with it.
// Inside the catalogue (effect/catalogue/...) only.

#include "base/math/d3dx_math.h"

namespace tavrin::effect {

class CEffectView;

// With v the view's direction: the axis (0, 1, 0) × v turned by
// arcsin(|axis|), or by π - arcsin(|axis|) when v.y < 0. Looking straight
// down or up (|axis| below 1e-6, or not finite) the axis is (-1, 0, 0)
// and the angle 0 (π when v.y < 0), so the plane stays horizontal.
D3DXMATRIX CameraPlaneRotation(const CEffectView& view);

}  // namespace tavrin::effect
