#pragma once

// World geometry the callers of the facade compute beside it.

#include "base/math/d3dx_math.h"

namespace tavrin::Interface {

// The world offset of a satellite figure beside a unit facing `angle`
// (radians): length 3.75, horizontal, in the direction angle + 136 degrees
// (2.3736477 rad), or angle + 224 degrees (3.9095376 rad) with `flag`. A
// direction d points along (sin d, 0, cos d).
D3DXVECTOR3 satellite_offset(float angle, bool flag);

}  // namespace tavrin::Interface
