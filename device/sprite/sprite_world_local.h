#pragma once

// Helpers of the world drawing of sprites.

#include "base/math/d3dx_math.h"

namespace gfx {
class Device;
}

// The normal of a lit sprite at `world` seen from `eye`: from the enabled
// lights of the device's 8 slots, weighted by intensity and attenuation;
// the unit vector towards the eye when no light counts.
D3DXVECTOR3 SpriteLightNormal(gfx::Device* device, const D3DXVECTOR3& world,
                              const D3DXVECTOR3& eye);
