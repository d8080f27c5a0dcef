// A plane's picture on the OpenGL back end: a two-coloured texture shown
// mirrored about the plane's pivot, transformed about pixel centres.

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "support/pixel_compare.h"

namespace {

using testing_support::kBlue;
using testing_support::kRed;

// A 16 x 8 texture: red on the left half, blue on the right.
D3DTexture* TwoColourTexture() {
    D3DTexture* texture = nullptr;
    if (FAILED(
            D3D_CreateTexture(16, &texture, 8, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->texture2d()->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return nullptr;
    }
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     y * locked.Pitch);
        for (int x = 0; x < 16; ++x)
            row[x] = x < 8 ? kRed : kBlue;
    }
    texture->texture2d()->UnlockRect(0);
    return texture;
}

TEST(PlanePixels, MirroredPlaneShowsItsTextureTurnedAboutThePivot) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 16;
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    gfx::Device* device = g_D3DApplication->device;
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // Mirroring turns the quad's winding around.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);

    D3DTexture* texture = TwoColourTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->texture_width, 16u);
    D3DPlane* plane = nullptr;
    ASSERT_EQ(D3D_CreatePlaneFromTexture(texture, &plane, nullptr), D3D_OK);
    texture->Release();
    // Pivot at the quad's centre, placed 4 pixels from the left edge.
    plane->pivot[0] = 8;
    plane->pivot[1] = 4;
    plane->position[0] = 12;
    plane->position[1] = 8;
    plane->scale[0] = -1;
    plane->filter = D3DTEXF_POINT;
    // About pixel centres, the mirrored quad covers the pixels the plain one
    // would: 4..19 across, 4..11 down.
    plane->flags |= D3DPlane::kTransformChanged | D3DPlane::kPixelCentres;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(plane->Draw(true), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    gfx::Image image;
    ASSERT_EQ(device->ReadBackBuffer(&image), D3D_OK);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            D3DCOLOR expected = 0xFF000000u;
            if (x >= 4 && x < 20 && y >= 4 && y < 12)
                expected = x < 12 ? kBlue : kRed;
            ASSERT_EQ(image.At(x, y), expected) << x << ", " << y;
        }
    }
    plane->Release();
    delete g_D3DApplication;
}

}  // namespace
