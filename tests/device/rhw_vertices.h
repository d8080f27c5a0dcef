#pragma once

// Vertices already in screen space (D3DFVF_XYZRHW) for the device's drawing
// tests.

#include <cstdint>

#include "device/gfx/d3d_constants.h"

namespace device_testing {

struct RhwVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
    float x, y, z, rhw;
    D3DCOLOR color;
};

struct RhwTexVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

}  // namespace device_testing
