#pragma once

// A lit, fogged test scene drawn with indexed draws into a render target:
// a sphere lit by a directional and a point light (with specular) standing
// on a ground plane that fades into linear vertex fog. The scene is drawn
// into a render-target texture of the back buffer's size, copied to the
// back buffer with StretchRect and read back. The developer tool saves it
// as a picture; tests look at its pixels.

#include <cstdint>

#include "device/gfx/d3d_records.h"

namespace gfx {

class Device;
struct Image;

// The fog colour of the scene (also its clear colour).
inline constexpr D3DCOLOR kTestSceneFog = 0xFF9AB0C8;

// Draws the scene on `device` (whose back buffer has an automatic depth
// buffer) and reads the back buffer into `out`; the first failure.
HRESULT DrawLitTestScene(Device* device, Image* out);

}  // namespace gfx
