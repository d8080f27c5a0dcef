// Pixel tests of the scissor rectangle and the stencil states on the
// OpenGL back end, and the scissor rectangle's rules on both back ends.

#include <gtest/gtest.h>

#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"
#include "support/pixel_compare.h"

namespace {

using device_testing::RhwVertex;

using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;

using device_testing::GlDeviceTest;

// Draws flat quads in screen coordinates, so no matrix takes part and a test can name the exact
// pixels it expects. State set on the device lasts from one draw to the next within a test.
class GlScissorStencil : public GlDeviceTest {
protected:
    // The corners run top left, top right, bottom left, bottom right, the order in which a strip
    // of two triangles fills the rectangle. A failed ASSERT here leaves only this helper; the
    // calling test goes on.
    void Quad(float l, float t, float r, float b, D3DCOLOR color) {
        const RhwVertex v[4] = {
            {l, t, 0, 1, color}, {r, t, 0, 1, color}, {l, b, 0, 1, color}, {r, b, 0, 1, color}};
        ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    }
    // Direct3D 9 puts pixel centres at whole coordinates, so edges half a pixel out cover columns
    // 0 to 63 and rows 0 to 47 exactly.
    void Whole(D3DCOLOR color) { Quad(-0.5f, -0.5f, 63.5f, 47.5f, color); }
    // Called before a test sets a viewport or a scissor rectangle, since either can limit a clear.
    // Stencil 0 lies below both references of the mask test.
    void ClearAll() {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                 kBlack, 1.0f, 0),
                  D3D_OK);
    }
};

TEST_F(GlScissorStencil, TheScissorRectangleCutsDrawsOnlyWhileEnabled) {
    ClearAll();
    // Right and bottom are exclusive: the rectangle holds columns 10 to 29 and rows 8 to 19. Taken
    // from the bottom edge, as OpenGL counts rows, it would fill rows 28 to 39 of 48 and leave
    // (10, 8) red.
    const RECT r{10, 8, 30, 20};
    ASSERT_EQ(device_->SetScissorRect(&r), D3D_OK);
    Whole(kRed);  // the test is off: everywhere
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    Whole(kGreen);
    const gfx::Image image = Read();
    EXPECT_EQ(image.At(10, 8), kGreen);
    EXPECT_EQ(image.At(29, 19), kGreen);
    // The first column and row past the rectangle keep the red of the earlier draw, which shows
    // both that it was not cut and that the green one was.
    EXPECT_EQ(image.At(30, 19), kRed);
    EXPECT_EQ(image.At(9, 8), kRed);
    EXPECT_EQ(image.At(15, 20), kRed);
    EXPECT_EQ(image.At(50, 40), kRed);
}

TEST_F(GlScissorStencil, TheScissorRectangleStaysInsideTheViewport) {
    ClearAll();
    const D3DVIEWPORT9 vp{0, 0, 20, 48, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    // The viewport ends at column 19 and the rectangle starts at column 10, so only columns 10 to
    // 19 may turn green.
    const RECT r{10, 0, 60, 48};
    ASSERT_EQ(device_->SetScissorRect(&r), D3D_OK);
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    Whole(kGreen);
    const gfx::Image image = Read();
    EXPECT_EQ(image.At(9, 5), kBlack);
    EXPECT_EQ(image.At(15, 5), kGreen);
    // Inside the rectangle but outside the viewport.
    EXPECT_EQ(image.At(25, 5), kBlack);
}

TEST_F(GlScissorStencil, AStencilMaskKeepsALowerLayerOutOfAnUpperOne) {
    ClearAll();
    // Mask pass: depth NEVER passes, the stencil takes the reference.
    device_->SetRenderState(D3DRS_ZENABLE, 1);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    device_->SetRenderState(D3DRS_STENCILENABLE, 1);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // The stencil test passes and the depth test fails, so this is the operation that runs, and no
    // colour is written.
    device_->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_REPLACE);
    device_->SetRenderState(D3DRS_STENCILREF, 254);
    Quad(-0.5f, -0.5f, 39.5f, 47.5f, kRed);  // lower layer
    // The upper layer overwrites the overlap: columns 0 to 19 keep 254, columns 20 to 63 now hold
    // 255.
    device_->SetRenderState(D3DRS_STENCILREF, 255);
    Quad(19.5f, -0.5f, 63.5f, 47.5f, kBlue);  // upper layer
    {
        const gfx::Image image = Read();
        EXPECT_EQ(image.At(5, 5), kBlack) << "the mask pass draws no colour";
        EXPECT_EQ(image.At(50, 5), kBlack);
    }
    // Colour pass: the lower layer only where its reference is not below.
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    // Direct3D puts the reference on the left: 254 >= 254 passes at column 5, 254 >= 255 fails at
    // column 30.
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_GREATEREQUAL);
    device_->SetRenderState(D3DRS_STENCILREF, 254);
    Quad(-0.5f, -0.5f, 39.5f, 47.5f, kRed);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(19.5f, -0.5f, 63.5f, 47.5f, 0x800000FF);  // translucent upper layer
    const gfx::Image image = Read();
    EXPECT_EQ(image.At(5, 5), kRed);
    // Overlap: the upper layer over black, no red beneath.
    const D3DCOLOR overlap = image.At(30, 5);
    // Alpha 0x80 is about 0.502, so blue over black gives 128. Had the red layer been drawn here,
    // about 127 of it would show through.
    EXPECT_LE((overlap >> 16) & 0xFF, 2u) << std::hex << overlap;
    EXPECT_NEAR(static_cast<int>(overlap & 0xFF), 128, 3) << std::hex << overlap;
}

TEST(ScissorRect, CoversTheTargetAtFirstAndRefusesAnInvertedOne) {
    gfx::RecordingBackend recorder;
    gfx::Direct3D* d3d = nullptr;
    ASSERT_EQ(recorder.Create9Ex(D3D_SDK_VERSION, &d3d), D3D_OK);
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
    gfx::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, nullptr, &device),
              D3D_OK);
    RECT r{};
    ASSERT_EQ(device->GetScissorRect(&r), D3D_OK);
    EXPECT_EQ(r.right, 64);
    EXPECT_EQ(r.bottom, 48);
    const RECT inverted{10, 10, 5, 20};
    EXPECT_EQ(device->SetScissorRect(&inverted), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetScissorRect(nullptr), D3DERR_INVALIDCALL);
    // Reaching past the 64 by 48 target is allowed, and the rectangle is kept as given: left reads
    // back as -10, not 0.
    const RECT wide{-10, -10, 500, 500};
    EXPECT_EQ(device->SetScissorRect(&wide), D3D_OK);
    ASSERT_EQ(device->GetScissorRect(&r), D3D_OK);
    EXPECT_EQ(r.left, -10);
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST, 0u);
    device->Release();
    d3d->Release();
}

}  // namespace
