// The device reset on the OpenGL back end with live stand-alone surfaces:
// the owner's render targets and depth-stencil surfaces are made again and
// draw as before; one that cannot be made again fails the reset.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/gl_backend.h"
#include "device/texture/d3d_surface.h"
#include "support/temp_dir.h"

namespace {

// Keeps the (phase, ok) pairs in the order the reset reports them. Record is static so that it can
// serve as a plain callback, and it finds its log through the data pointer given at registration.
// Phase 1 comes at the end of a reset, with ok telling whether everything was made again.
struct ResetCalls {
    std::vector<std::pair<int, int>> calls;

    static void Record(int phase, int ok, void* data) {
        static_cast<ResetCalls*>(data)->calls.emplace_back(phase, ok);
    }
};

class GlDeviceReset : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The entry points have to be chosen before the Direct3D object is created through them.
        gfx::UseEntryPoints(&gfx::OpenGlEntryPoints());
        LogEnabled = 1;
        SetLogFilePath((dir_.path() / "game.log").u16string());
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 48;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        D3D_AddDeviceCallback(&ResetCalls::Record, &calls_);
    }
    void TearDown() override {
        // The callback holds a pointer to calls_, so it is removed while that member still exists.
        // The function and data pointers must be the pair that was registered.
        D3D_RemoveDeviceCallback(&ResetCalls::Record, &calls_);
        delete g_D3DApplication;
        // The owner is deleted first, because its teardown still has device objects to let go
        // through the OpenGL entry points.
        gfx::UseEntryPoints(nullptr);
        SetLogFilePath(u"");
    }

    // A surface of the owner made as the field renderer makes its own.
    static D3DSurface* MakeSurface(bool target, D3DFORMAT format, std::uint32_t size) {
        gfx::Device* device = g_D3DApplication->device;
        auto* s = new D3DSurface();
        gfx::Surface* made = nullptr;
        const HRESULT hr = target ? device->CreateRenderTarget(size, size, format,
                                                               D3DMULTISAMPLE_NONE, 0, false, &made)
                                  : device->CreateDepthStencilSurface(
                                        size, size, format, D3DMULTISAMPLE_NONE, 0, true, &made);
        EXPECT_EQ(hr, D3D_OK);
        if (made) {
            // The reset makes a surface again from this description, so it is taken from the
            // surface the device really made.
            made->GetDesc(&s->description);
            s->surface.reset(made);
        }
        (target ? s->lockable : s->discard) = target ? 0 : 1;
        // The field set above tells the reset which kind to make: lockable 0 means a render
        // target, discard 1 a depth-stencil surface. The values match the lockable and discard
        // arguments used for the first creation.
        return s;
    }

    ResetCalls calls_;
    testing_support::temp_dir dir_;
};

TEST_F(GlDeviceReset, LiveTargetsAndDepthSurfacesAreMadeAgainAndDraw) {
    D3DSurface* target = MakeSurface(true, D3DFMT_A8R8G8B8, 16);
    D3DSurface* depth = MakeSurface(false, D3DFMT_D24S8, 16);
    ASSERT_EQ(g_D3DApplication->Reset(nullptr), D3D_OK);
    ASSERT_NE(target->surface, nullptr);
    ASSERT_NE(depth->surface, nullptr);
    EXPECT_EQ(calls_.calls.back(), std::make_pair(1, 1));
    // The descriptions are read from the new device surfaces and not from the owner's stored copy,
    // which would look right even if the wrong kind had been made.
    D3DSURFACE_DESC desc{};
    target->surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Usage, static_cast<std::uint32_t>(D3DUSAGE_RENDERTARGET));
    depth->surface->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);

    // They draw: a depth-tested pair of quads into the target, read back.
    gfx::Device* device = g_D3DApplication->device;
    ASSERT_EQ(device->SetRenderTarget(0, target->surface.get()), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth->surface.get()), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
              D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
    };
    // The order matters. The green quad at depth 0.2 is drawn first and the red one at 0.6 second,
    // so red would cover green if the new depth surface did not reject it.
    for (const auto& [z, colour] : {std::pair{0.2f, 0xFF00FF00u}, {0.6f, 0xFFFF0000u}}) {
        // Direct3D 9 puts pixel centres at whole coordinates, so corners from -0.5 to 15.5 cover
        // exactly the 16 by 16 pixels.
        const V v[4] = {{-0.5f, -0.5f, z, 1, colour},
                        {15.5f, -0.5f, z, 1, colour},
                        {-0.5f, 15.5f, z, 1, colour},
                        {15.5f, 15.5f, z, 1, colour}};
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    }
    // The target was made without the right to be locked, so its pixels are first copied to a
    // surface in system memory.
    gfx::Surface* copy = nullptr;
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy),
        D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(target->surface.get(), copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    std::uint32_t pixel = 0;
    // This is pixel (5, 5): five rows down by the pitch, then 20 bytes for five pixels of four
    // bytes. The pitch must be used because a row may be longer than its pixels.
    std::memcpy(&pixel, static_cast<std::uint8_t*>(locked.pBits) + 5 * locked.Pitch + 20, 4);
    copy->UnlockRect();
    copy->Release();
    EXPECT_EQ(pixel, 0xFF00FF00u) << "the nearer quad";
    // The depth surface is unbound before its owner gives it up.
    device->SetDepthStencilSurface(nullptr);
    target->Release();
    depth->Release();
}

TEST_F(GlDeviceReset, ASurfaceThatCannotBeMadeAgainFailsTheReset) {
    // An ordinary surface lives beside the failing one, so the reset has to fail even though part
    // of the work can be done.
    D3DSurface* depth = MakeSurface(false, D3DFMT_D16, 8);
    // A target whose format this device does not make.
    auto* odd = new D3DSurface();
    // No device surface is needed for this case: a new D3DSurface is known to the reset from its
    // construction, and this field with the description below makes it try a render target.
    odd->lockable = 0;
    odd->description = {D3DFMT_R16F,
                        D3DRTYPE_SURFACE,
                        D3DUSAGE_RENDERTARGET,
                        D3DPOOL_DEFAULT,
                        D3DMULTISAMPLE_NONE,
                        0,
                        8,
                        8};
    EXPECT_EQ(g_D3DApplication->Reset(nullptr), D3DERR_NOTAVAILABLE);
    // Phase 1 is reported after a failure as well, with ok 0, so listeners always learn how this
    // reset ended.
    EXPECT_EQ(calls_.calls.back(), std::make_pair(1, 0));
    EXPECT_EQ(odd->surface, nullptr);
    odd->Release();
    depth->Release();
}

}  // namespace
