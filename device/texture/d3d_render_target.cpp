/*
 * Finds the surface to draw into, binds it as render target 0 and then restores the kept viewport
 * if it fits.
 */
#include "device/texture/d3d_render_target.h"

#include "base/ref.h"
#include "device/common/d3d_log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"

HRESULT D3D_SetRenderTarget(D3DTexture* texture) {
    D3DApplication* app = g_D3DApplication;
    gfx::Device* device = app ? app->device : nullptr;
    if (!device)
        return E_FAIL;
    Ref<gfx::Surface> target;
    HRESULT hr = E_FAIL;
    if (texture) {
        // Null for a cube texture too, which is refused before anything is bound.
        gfx::Texture* t = texture->texture2d();
        if (!t)
            return E_FAIL;
        hr = t->GetSurfaceLevel(0, target.out());
    } else {
        hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, target.out());
    }
    if (SUCCEEDED(hr))
        hr = device->SetRenderTarget(0, target.get());
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3D_SetRenderTarget", hr);
        return hr;
    }
    D3DSURFACE_DESC desc{};
    const D3DVIEWPORT9& kept = app->viewport;
    // The sums are 64-bit so that a large X plus Width cannot wrap and seem to fit. A kept width
    // of 800 is skipped on a target 512 wide.
    if (SUCCEEDED(target->GetDesc(&desc)) && kept.Width > 0 && kept.Height > 0 &&
        std::uint64_t{kept.X} + kept.Width <= desc.Width &&
        std::uint64_t{kept.Y} + kept.Height <= desc.Height)
        device->SetViewport(&kept);
    return D3D_OK;
}
