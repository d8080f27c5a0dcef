// Binding a texture as the render target through the device layer: the
// texture's level or the back buffer, the kept viewport where it fits, and
// the failures.

#include <gtest/gtest.h>

#include "base/hresult.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_render_target.h"
#include "device/texture_fixture.h"

namespace d3d_render_target {

// Each case creates a texture, binds it with D3D_SetRenderTarget and then reads the target and
// viewport back from the device itself, so what is checked is what reached the device and not what
// the layer remembers. The viewport kept in g_D3DApplication outlives a change of target and is
// applied again when it fits the new one. The back buffer here is 1280 wide, which is how the
// cases recognise it.
class RenderTargetBinding : public device_testing::TextureTest {
protected:
    // GetRenderTarget hands out a reference, so it is released once the description is copied. If
    // the call fails, the zeroed description comes back and the size checks fail too.
    D3DSURFACE_DESC target() {
        gfx::Surface* surface = nullptr;
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(g_D3DApplication->device->GetRenderTarget(0, &surface), D3D_OK);
        if (surface) {
            surface->GetDesc(&desc);
            surface->Release();
        }
        return desc;
    }
    D3DVIEWPORT9 viewport() {
        D3DVIEWPORT9 v{};
        g_D3DApplication->device->GetViewport(&v);
        return v;
    }
};

TEST_F(RenderTargetBinding, TheTexturesLevelThenTheBackBufferWithTheKeptViewport) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3D_CreateTexture(256, &texture, 128, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                D3DPOOL_DEFAULT),
              D3D_OK);
    const D3DVIEWPORT9 kept{10, 20, 100, 50, 0.0f, 1.0f};
    ASSERT_EQ(D3D_SetViewport(&kept), D3D_OK);

    ASSERT_EQ(D3D_SetRenderTarget(texture), D3D_OK);
    EXPECT_EQ(target().Width, 256u);
    EXPECT_EQ(target().Height, 128u);
    EXPECT_EQ(viewport().X, 10u) << "the kept viewport fits the texture";
    EXPECT_EQ(viewport().Width, 100u);

    // The screen's viewport kept: too wide for the texture, which the
    // viewport then covers.
    g_D3DApplication->viewport = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
    // The same texture is bound again because the viewport is chosen at binding: 1280 by 720 does
    // not fit 256 by 128, so the width becomes 256.
    EXPECT_EQ(D3D_SetRenderTarget(texture), D3D_OK);
    EXPECT_EQ(viewport().Width, 256u);
    g_D3DApplication->viewport = kept;

    ASSERT_EQ(D3D_SetRenderTarget(nullptr), D3D_OK);
    EXPECT_EQ(target().Width, 1280u);
    EXPECT_EQ(viewport().Y, 20u);
    EXPECT_EQ(viewport().Height, 50u);
    texture->Release();
}

TEST_F(RenderTargetBinding, FailuresAreLoggedAndLeaveTheTarget) {
    // A D3DTexture built directly, without D3D_CreateTexture, holds no device texture to bind.
    D3DTexture* blank = new D3DTexture();
    EXPECT_EQ(D3D_SetRenderTarget(blank), E_FAIL) << "no device texture";
    blank->Release();
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3D_CreateTexture(64, &texture, 64, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                D3DPOOL_DEFAULT),
              D3D_OK);
    recorder_.FailCall("SetRenderTarget", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D_SetRenderTarget(texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(target().Width, 1280u);
    bool logged = false;
    // A find result of 0 means the line starts with this text.
    for (const std::u16string& line : LogLines())
        logged = logged || line.find(u"D3D_SetRenderTarget: D3DERR_INVALIDCALL") == 0;
    EXPECT_TRUE(logged);
    texture->Release();
}

}  // namespace d3d_render_target
