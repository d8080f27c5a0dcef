#pragma once

// The device of the published Direct3D owner (g_D3DApplication,
// device/gfx/d3d_application.h), for code that draws through whatever device
// is current.

namespace gfx {
class Device;
}  // namespace gfx

// Null when there is no owner or it has no device yet.
gfx::Device* D3D_CurrentDevice();
