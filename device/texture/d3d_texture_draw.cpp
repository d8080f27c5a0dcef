// Textures: drawing screen quads and filling level 0.

#include <algorithm>

#include "base/hresult.h"
#include "base/log.h"
#include "base/math/d3dx_math.h"
#include "device/common/d3d_log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"

namespace {

// FVF D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28 bytes.
struct TextureQuadVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// The FVF code describes the vertex as position with rhw, then diffuse colour, then one pair of
// texture coordinates, with no padding: 16 + 4 + 8 = 28 bytes. Reordering or adding a field
// without changing kQuadFvf would make the device misread the vertices.
static_assert(sizeof(TextureQuadVertex) == 28);
constexpr std::uint32_t kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

gfx::BaseTexture* DeviceTextureOf(const D3DTexture* texture) {
    return texture ? texture->texture : nullptr;
}

// Image pixels to texture coordinates along one axis: scaled by used / image
// size when a divisor made the two differ, then divided by the texture size.
float TexCoord(float pixels, std::uint32_t used, std::uint32_t image, std::uint32_t size) {
    // With a 512 pixel image loaded at divisor 2 into a 256 texel texture, pixel 128 becomes 128 *
    // 256 / 512 = 64 and then 64 / 256 = 0.25. The test for a zero image size avoids a division by
    // zero; `size` has no such test here, so the caller must pass a non-zero one.
    if (used != image && image != 0)
        pixels = pixels * static_cast<float>(used) / static_cast<float>(image);
    return pixels / static_cast<float>(size);
}

}  // namespace

HRESULT D3DTexture::DrawStrip(std::uint32_t fvf, const void* vertices, std::uint32_t stride) const {
    return DrawStrip(this, fvf, vertices, stride);
}

HRESULT D3DTexture::DrawStrip(const D3DTexture* texture, std::uint32_t fvf, const void* vertices,
                              std::uint32_t stride) {
    gfx::Device* device = D3D_CurrentDevice();
    // Each step runs only if the one before it succeeded, so a missing device and a refused call
    // both end in the single failure line below.
    HRESULT hr = device ? D3D_OK : E_FAIL;
    if (SUCCEEDED(hr))
        hr = device->SetTexture(0, DeviceTextureOf(texture));
    // A null texture was bound as null, which clears stage 0, so a texture left there by an
    // earlier draw does not show up in an untextured one.
    if (SUCCEEDED(hr))
        hr = device->SetFVF(fvf);
    // The 2 counts triangles, not vertices: a strip of two triangles reads four vertices, so
    // `vertices` must hold at least 4 * `stride` bytes.
    if (SUCCEEDED(hr))
        hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, stride);
    if (FAILED(hr)) {
        LogPrintfW(u"%S: %S \"%s\"", "", GetHResultText(hr),
                   texture ? texture->DisplayName(u"no name") : std::u16string(u"no name"));
    }
    return hr;
}

HRESULT D3DTexture::DrawRectF(const float* destination, const float* source, D3DCOLOR color,
                              float angle) const {
    return DrawRectF(this, destination, source, color, angle);
}

HRESULT D3DTexture::DrawRectF(const D3DTexture* texture, const float* destination,
                              const float* source, D3DCOLOR color, float angle) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device || !destination)
        return E_FAIL;
    // Direct3D 9 puts pixel centres at whole coordinates but texel centres at halves. Moving the
    // edges by half a pixel lines the two up, so a quad drawn at image size samples texel centres
    // instead of blending neighbours.
    const float left = destination[0] - 0.5f;
    const float top = destination[1] - 0.5f;
    const float right = destination[2] - 0.5f;
    const float bottom = destination[3] - 0.5f;
    // These defaults span the whole allocated texture, including any part that the image does not
    // cover.
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    // A source rectangle needs a texture with a size to measure it against;
    // without one the whole (absent) texture is used.
    if (source && texture && texture->texture_width && texture->texture_height) {
        const D3DTexture& t = *texture;
        u0 = TexCoord(source[0], t.used_width, t.image_width, t.texture_width);
        v0 = TexCoord(source[1], t.used_height, t.image_height, t.texture_height);
        u1 = TexCoord(source[2], t.used_width, t.image_width, t.texture_width);
        v1 = TexCoord(source[3], t.used_height, t.image_height, t.texture_height);
    }
    // Strip order is top left, top right, bottom left, bottom right: the triangles are corners 0,
    // 1, 2 and 1, 2, 3, which share the diagonal. The vertices are already in screen space, so no
    // device transform applies to them and any turn has to be worked out here.
    TextureQuadVertex quad[4] = {
        {left, top, D3D_Depth2D, 1.0f, color, u0, v0},
        {right, top, D3D_Depth2D, 1.0f, color, u1, v0},
        {left, bottom, D3D_Depth2D, 1.0f, color, u0, v1},
        {right, bottom, D3D_Depth2D, 1.0f, color, u1, v1},
    };
    if (angle != 0.0f) {
        const float cx = (destination[0] + destination[2]) * 0.5f;
        const float cy = (destination[1] + destination[3]) * 0.5f;
        D3DXMATRIX to_origin, turn, back;
        D3DXMatrixTranslation(&to_origin, -cx, -cy, 0.0f);
        D3DXMatrixRotationZ(&turn, angle);
        D3DXMatrixTranslation(&back, cx, cy, 0.0f);
        // D3DX multiplies row vectors from the left, so the product applies from left to right:
        // move the centre to the origin, turn, move back. Another order would swing the quad
        // around the screen's corner.
        const D3DXMATRIX m = to_origin * turn * back;
        for (TextureQuadVertex& v : quad) {
            const D3DXVECTOR2 p(v.x, v.y);
            D3DXVECTOR4 out;
            D3DXVec2Transform(&out, &p, &m);
            // Only x and y are taken back; depth and rhw keep their values, since a turn about the
            // z axis does not change them.
            v.x = out.x;
            v.y = out.y;
        }
    }
    const HRESULT hr = device->SetTexture(0, DeviceTextureOf(texture));
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3D_SetTexture", hr);
        return hr;
    }
    return DrawStrip(texture, kQuadFvf, quad, sizeof(TextureQuadVertex));
}

HRESULT D3DTexture::DrawRect(const RECT& destination, const RECT* source, D3DCOLOR color,
                             float angle) const {
    const float d[4] = {static_cast<float>(destination.left), static_cast<float>(destination.top),
                        static_cast<float>(destination.right),
                        static_cast<float>(destination.bottom)};
    const RECT s = source ? *source
                          : RECT{0, 0, static_cast<std::int32_t>(used_width),
                                 static_cast<std::int32_t>(used_height)};
    const float f[4] = {static_cast<float>(s.left), static_cast<float>(s.top),
                        static_cast<float>(s.right), static_cast<float>(s.bottom)};
    return DrawRectF(this, d, f, color, angle);
}

HRESULT D3DTexture::ColorFill(const RECT* rectangle, D3DCOLOR color) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device || !texture)
        return E_FAIL;
    RECT r = {0, 0, static_cast<std::int32_t>(texture_width),
              static_cast<std::int32_t>(texture_height)};
    if (rectangle) {
        r = *rectangle;
        // Edges are clamped one by one: on a 256 x 256 texture, {-5, -5, 300, 40} becomes {0, 0,
        // 256, 40}.
        if (r.left < 1)
            r.left = 0;
        if (r.top < 1)
            r.top = 0;
        r.right = std::min(r.right, static_cast<std::int32_t>(texture_width));
        r.bottom = std::min(r.bottom, static_cast<std::int32_t>(texture_height));
    }
    const bool cube = (flags & kCube) != 0;
    // The flag decides both the face count and the cast below, so kCube has to agree with the real
    // type of `texture`.
    const std::uint32_t faces = cube ? 6 : 1;
    HRESULT hr = D3D_OK;
    for (std::uint32_t face = 0; face < faces && SUCCEEDED(hr); ++face) {
        gfx::Surface* surface = nullptr;
        hr = cube ? static_cast<gfx::CubeTexture*>(texture)->GetCubeMapSurface(
                        static_cast<D3DCUBEMAP_FACES>(face), 0, &surface)
                  : static_cast<gfx::Texture*>(texture)->GetSurfaceLevel(0, &surface);
        if (SUCCEEDED(hr))
            hr = device->ColorFill(surface, &r, color);
        // The surface getter hands out a reference, which is dropped whether or not the fill
        // worked; the loop condition then stops at the first face that fails.
        if (surface)
            surface->Release();
    }
    return hr;
}
