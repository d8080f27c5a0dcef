/*
 * Copies the surface and size of a device's back buffer into the caller's struct, which is emptied
 * first so a failed call leaves no stale values.
 */
#include "device/gfx/back_buffer.h"

#include "device/gfx/gfx.h"

namespace gfx {

HRESULT GrabBackBuffer(Device* device, BackBuffer& out) {
    out = BackBuffer{};
    if (device == nullptr)
        return D3DERR_INVALIDCALL;
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, out.surface.out());
    if (FAILED(hr))
        return hr;
    // GetDesc below needs a surface, whatever the code said.
    if (!out.surface)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    hr = out.surface->GetDesc(&desc);
    if (FAILED(hr))
        return hr;
    out.width = desc.Width;
    out.height = desc.Height;
    return S_OK;
}

}  // namespace gfx
