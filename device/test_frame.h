#pragma once

// A small frame that exercises the device layer's drawing: a colour fill of
// the back buffer, a colour-graded quad of format XYZRHW|DIFFUSE|TEX1, a
// half-transparent fill (XYZRHW|DIFFUSE) and a triangle of format
// XYZ|DIFFUSE seen through D3D_SetCamera and D3D_SetProjection. The
// developer tool saves it as a picture; tests check its calls on the
// recorder.

#include <cstdint>

#include "platform/win32_types.h"

namespace gfx {
class Device;
}

// The back-buffer size the frame is laid out for.
inline constexpr std::uint32_t kTestFrameWidth = 640;
inline constexpr std::uint32_t kTestFrameHeight = 360;

// Draws the frame between BeginScene and EndScene on `device`, the owner's
// device (the fills and the camera go through the owner). Leaves lighting
// off and culling off; returns the first failure.
HRESULT DrawTestFrame(gfx::Device* device);
