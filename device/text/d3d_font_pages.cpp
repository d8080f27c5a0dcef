// Glyph pages: their textures, the upload from the staging copy and the
// writing of converted glyph pixels.

#include <algorithm>
#include <vector>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font_coverage.h"
#include "device/text/d3d_font_local.h"
#include "device/texture/d3d_texture.h"
#include "platform/font_raster.h"

namespace {

// Made with the requested format at level 0, or released and failed.
HRESULT MakePageTexture(std::uint32_t side, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                        D3DTexture** out) {
    *out = nullptr;
    D3DTexture* texture = nullptr;
    HRESULT hr = D3D_CreateTexture(side, &texture, side, usage, format, pool);
    if (FAILED(hr))
        return hr;
    if (GlyphPageFormat(texture) != format) {
        texture->Release();
        return D3DERR_WRONGTEXTUREFORMAT;
    }
    *out = texture;
    return S_OK;
}

// Whether the device makes textures of `format`. Asked before creating, so
// that the formats a device lacks are passed over quietly instead of each
// logging a failed creation whenever a font is made.
bool OffersTextureFormat(D3DFORMAT format) {
    const D3DApplication* app = g_D3DApplication;
    if (!app || !app->d3d)
        return true;
    return SUCCEEDED(app->d3d->CheckDeviceFormat(app->adapter, D3DDEVTYPE_HAL,
                                                 app->present_parameters.BackBufferFormat, 0,
                                                 D3DRTYPE_TEXTURE, format));
}

}  // namespace

D3DFORMAT GlyphPageFormat(const D3DTexture* texture) {
    gfx::Texture* t = texture ? texture->texture2d() : nullptr;
    D3DSURFACE_DESC desc{};
    if (!t || FAILED(t->GetLevelDesc(0, &desc)))
        return D3DFMT_UNKNOWN;
    return desc.Format;
}

HRESULT CreateGlyphTextures(std::uint32_t side, bool antialiased, D3DTexture** texture,
                            D3DTexture** staging) {
    *texture = nullptr;
    *staging = nullptr;
    std::vector<D3DFORMAT> formats;
    // A8 glyphs take their colour from the stage constant when drawn.
    if (g_D3DApplication &&
        (g_D3DApplication->caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT)) {
        formats.push_back(D3DFMT_A8);
    }
    if (antialiased) {
        formats.insert(formats.end(), {D3DFMT_A8L8, D3DFMT_A4L4});
    } else {
        formats.insert(formats.end(), {D3DFMT_A4L4, D3DFMT_A8L8});
    }
    formats.insert(formats.end(),
                   {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5});

    HRESULT hr = E_FAIL;
    for (const D3DFORMAT format : formats) {
        if (!OffersTextureFormat(format))
            continue;
        D3DTexture* page = nullptr;
        hr = MakePageTexture(side, 0, format, D3DPOOL_DEFAULT, &page);
        if (FAILED(hr))
            continue;
        D3DTexture* copy = nullptr;
        hr = MakePageTexture(side, 0, format, D3DPOOL_SYSTEMMEM, &copy);
        if (SUCCEEDED(hr)) {
            // A new staging texture is wholly dirty and each glyph's lock
            // marks its cell, so uploads need no marking by hand.
            *texture = page;
            *staging = copy;
            return S_OK;
        }
        page->Release();
        hr = MakePageTexture(side, D3DUSAGE_DYNAMIC, format, D3DPOOL_DEFAULT, &page);
        if (SUCCEEDED(hr)) {
            *texture = page;
            return S_OK;
        }
    }
    return hr;
}

HRESULT UploadGlyphPage(D3DTexture* staging, D3DTexture* texture) {
    if (!staging || !texture || !staging->texture || !texture->texture)
        return S_OK;
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return E_FAIL;
    return device->UpdateTexture(staging->texture, texture->texture);
}

HRESULT WriteGlyphPixels(const platform::glyph_bitmap& bitmap, std::int32_t x, std::int32_t y,
                         D3DTexture* page, const RECT& destination, std::uint32_t gamma) {
    gfx::Texture* t = page ? page->texture2d() : nullptr;
    if (!t)
        return E_FAIL;
    const std::int32_t width = destination.right - destination.left;
    const std::int32_t height = destination.bottom - destination.top;
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > bitmap.width() ||
        y + height > bitmap.height()) {
        return E_INVALIDARG;
    }
    D3DLOCKED_RECT locked{};
    HRESULT hr = t->LockRect(0, &locked, &destination, 0);
    if (FAILED(hr))
        return hr;
    hr = ConvertGlyphCoverage(bitmap.row(y) + x, static_cast<std::size_t>(bitmap.width()),
                              static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                              locked.pBits, locked.Pitch, GlyphPageFormat(page), gamma);
    const HRESULT unlocked = t->UnlockRect(0);
    return FAILED(hr) ? hr : unlocked;
}
