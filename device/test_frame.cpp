/*
 * Paints one fixed picture back to front: background, quad, translucent rectangle, triangle. Depth
 * testing is switched off, so call order alone decides what covers what. The quad and the
 * rectangle are placed in pixels, while the triangle goes through the camera and projection set
 * just before it.
 */
#include "device/test_frame.h"

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"

namespace {

// Member order and size must match the vertex format, because DrawPrimitiveUP reads raw bytes at a
// stride of sizeof.
struct TexturedVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

struct ColorVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR color;
};

}  // namespace

HRESULT DrawTestFrame(gfx::Device* device) {
    HRESULT hr = device->BeginScene();
    if (FAILED(hr))
        return hr;
    hr = D3D_ColorFill(nullptr, 0xFF182838);
    if (FAILED(hr))
        return hr;

    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Direct3D 9 puts pixel centres at whole coordinates, so 79.5 to 399.5 covers columns 80 to
    // 399, exactly 320 pixels.
    const TexturedVertex quad[4] = {
        {79.5f, 59.5f, 0, 1, 0xFFFF4040, 0, 0},
        {399.5f, 59.5f, 0, 1, 0xFF40FF40, 1, 0},
        {79.5f, 299.5f, 0, 1, 0xFF4040FF, 0, 1},
        {399.5f, 299.5f, 0, 1, 0xFFFFFFFF, 1, 1},
    };
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));
    if (FAILED(hr))
        return hr;

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const RECT veil{300, 120, 560, 240};
    // Alpha 0x80 is 128 of 255, so about half of the quad shows through where they overlap.
    hr = D3D_ColorFillRect(&veil, 0x80FFD040);
    if (FAILED(hr))
        return hr;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);

    const D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
    D3D_SetCamera(&eye, &at, &up);
    D3D_SetProjection(D3DX_PI / 4, static_cast<float>(kTestFrameWidth) / kTestFrameHeight, 1.0f,
                      100.0f);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const ColorVertex triangle[3] = {
        {1.2f, 1.0f, 0, 0xFFFFFF00}, {2.2f, -1.0f, 0, 0xFF00FFFF}, {0.2f, -1.0f, 0, 0xFFFF00FF}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColorVertex));
    if (FAILED(hr))
        return hr;
    return device->EndScene();
}
