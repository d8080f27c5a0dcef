#pragma once

// Immediate colour fills of the render target, drawn as a pre-transformed
// quad under the current render states (so blending applies).

#include "device/gfx/d3d_constants.h"

// The z of every pre-transformed 2D quad that the device layer draws; 0 at
// start. Callers set it around their drawing and set it back.
extern float D3D_Depth2D;

// Fills `rectangle` (left, top, right, bottom in pixels, used as given) or,
// for null, the whole back buffer, with `color`. Failures are logged as
// "%s: %s" with "D3D_ColorFill" (after a "D3D_SetTexture" line when
// unbinding stage 0 failed).
HRESULT D3D_ColorFill(const float* rectangle, D3DCOLOR color);

// The same with an integer rectangle.
HRESULT D3D_ColorFillRect(const RECT* rectangle, D3DCOLOR color);
