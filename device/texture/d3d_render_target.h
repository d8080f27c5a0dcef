#pragma once

// Binding a texture as the render target: render target 0 becomes the
// texture's first level (or the back buffer), and the viewport that the
// device layer keeps (D3DApplication::viewport) is set again where it fits
// the new target, since binding a target resets the device's viewport to
// the whole target.

#include <cstdint>

#include "device/gfx/d3d_constants.h"

class D3DTexture;

// Binds level 0 of `texture` as render target 0, or the back buffer for
// null; then sets the kept viewport again when it lies inside the new
// target (else the viewport covers the target). E_FAIL without a device, a
// texture without a 2D device texture or a back buffer; a failing device
// call's code is logged as "%s: %s" with "D3D_SetRenderTarget".
HRESULT D3D_SetRenderTarget(D3DTexture* texture);
