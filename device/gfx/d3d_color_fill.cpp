/*
 * Fills a rectangle of the render target by drawing two triangles whose corners are already in
 * screen space. The integer version converts its edges to float and hands over to the float
 * version, which fetches the device from the owner on each call. The vertex format and the empty
 * stage 0 are not put back afterwards.
 */
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/back_buffer.h"

#include "device/common/d3d_log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"

float D3D_Depth2D = 0.0f;

namespace {

// FVF D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20 bytes.
struct ColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
// This size is the stride given to DrawPrimitiveUP, and the members must keep the order of the FVF
// fields: position, then diffuse.
static_assert(sizeof(ColorVertex) == 20);

HRESULT FailColorFill(HRESULT hr) {
    LogDeviceFailure(u"D3D_ColorFill", hr);
    return hr;
}

}  // namespace

HRESULT D3D_ColorFill(const float* rectangle, D3DCOLOR color) {
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!device)
        return FailColorFill(E_FAIL);

    float left, top, right, bottom;
    if (rectangle) {
        left = rectangle[0];
        top = rectangle[1];
        right = rectangle[2];
        bottom = rectangle[3];
    } else {
        // The whole back buffer: edges half a pixel out, between pixel centres.
        gfx::BackBuffer back;
        const HRESULT hr = gfx::GrabBackBuffer(device, back);
        if (FAILED(hr))
            return FailColorFill(hr);
        // A back buffer 800 wide gives edges -0.5 and 799.5, which take in the pixel centres 0 to
        // 799.
        left = -0.5f;
        top = -0.5f;
        right = static_cast<float>(back.width) - 0.5f;
        bottom = static_cast<float>(back.height) - 0.5f;
    }

    // Strip order: top-left, top-right, bottom-left, bottom-right.
    const ColorVertex quad[4] = {
        {left, top, D3D_Depth2D, 1.0f, color},
        {right, top, D3D_Depth2D, 1.0f, color},
        {left, bottom, D3D_Depth2D, 1.0f, color},
        {right, bottom, D3D_Depth2D, 1.0f, color},
    };
    HRESULT hr = device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    if (FAILED(hr))
        return FailColorFill(hr);
    // With no texture bound, an image left from earlier drawing cannot tint the fill.
    hr = device->SetTexture(0, nullptr);
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3D_SetTexture", hr);
        return FailColorFill(hr);
    }
    hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
    if (FAILED(hr))
        return FailColorFill(hr);
    return hr;
}

// Under Direct3D 9's top-left rule, left 0 and right 10 cover pixel columns 0 to 9.
HRESULT D3D_ColorFillRect(const RECT* rectangle, D3DCOLOR color) {
    if (!rectangle)
        return D3D_ColorFill(nullptr, color);
    const float r[4] = {static_cast<float>(rectangle->left), static_cast<float>(rectangle->top),
                        static_cast<float>(rectangle->right),
                        static_cast<float>(rectangle->bottom)};
    return D3D_ColorFill(r, color);
}
