// Render-target textures on the headless OpenGL device: drawing into them,
// drawing them onto the back buffer, StretchRect into them, and reading
// their pixels back, each the way up Direct3D has it.

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/pixel_format.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"
#include "device/surface_pixels.h"
#include "support/pixel_compare.h"

namespace {

using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;

using testing_support::NearArgb;

using device_testing::RhwTexVertex;
using device_testing::RhwVertex;

class RenderTarget : public device_testing::GlDeviceTest {
protected:
    void TearDown() override {
        ReleaseTarget();
        GlDeviceTest::TearDown();
    }

    void ReleaseTarget() {
        if (surface_)
            surface_->Release();
        if (texture_)
            texture_->Release();
        if (back_)
            back_->Release();
        surface_ = nullptr;
        texture_ = nullptr;
        back_ = nullptr;
    }

    // A render-target texture and its level, kept in texture_ and surface_.
    void MakeTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format) {
        ASSERT_EQ(device_->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                         D3DPOOL_DEFAULT, &texture_),
                  D3D_OK);
        ASSERT_EQ(texture_->GetSurfaceLevel(0, &surface_), D3D_OK);
        ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_), D3D_OK);
    }

    void Quad(float l, float t, float r, float b, D3DCOLOR color) {
        const RhwVertex v[4] = {
            {l, t, 0, 1, color}, {r, t, 0, 1, color}, {l, b, 0, 1, color}, {r, b, 0, 1, color}};
        ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    }

    // The whole of texture_ drawn over [l, r) x [t, b) of the current target.
    void TexturedQuad(float l, float t, float r, float b) {
        const D3DCOLOR c = 0xFFFFFFFF;
        l -= 0.5f, t -= 0.5f, r -= 0.5f, b -= 0.5f;
        const RhwTexVertex v[4] = {{l, t, 0, 1, c, 0, 0},
                                   {r, t, 0, 1, c, 1, 0},
                                   {l, b, 0, 1, c, 0, 1},
                                   {r, b, 0, 1, c, 1, 1}};
        ASSERT_EQ(device_->SetTexture(0, texture_), D3D_OK);
        ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwTexVertex)),
                  D3D_OK);
        ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    }

    // The target level's pixels through GetRenderTargetData, as ARGB.
    gfx::Image ReadTarget() { return device_testing::ReadTargetPixels(device_, surface_); }

    gfx::Texture* texture_ = nullptr;
    gfx::Surface* surface_ = nullptr;
    gfx::Surface* back_ = nullptr;
};

// Red in the top-left corner of the texture must stay in the top-left
// corner: in the texture's own pixels and once drawn on the back buffer.
TEST_F(RenderTarget, WhatIsDrawnIntoATextureShowsTheRightWayUp) {
    MakeTarget(32, 32, D3DFMT_A8R8G8B8);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(surface_->GetDesc(&d), D3D_OK);
    EXPECT_TRUE(d.Usage & D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(texture_->GetLevelCount(), 1u);

    ASSERT_EQ(device_->SetRenderTarget(0, surface_), D3D_OK);
    D3DVIEWPORT9 vp{};
    ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 32u);
    gfx::Surface* current = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &current), D3D_OK);
    EXPECT_EQ(current, surface_);
    current->Release();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    Quad(-0.5f, -0.5f, 15.5f, 7.5f, kRed);  // pixels [0, 16) x [0, 8)

    const gfx::Image inside = ReadTarget();
    ASSERT_EQ(inside.width, 32u);
    EXPECT_EQ(inside.At(2, 2), kRed);
    EXPECT_EQ(inside.At(14, 6), kRed);
    EXPECT_EQ(inside.At(2, 9), kBlue);
    EXPECT_EQ(inside.At(2, 30), kBlue);
    EXPECT_EQ(inside.At(20, 2), kBlue);

    ASSERT_EQ(device_->SetRenderTarget(0, back_), D3D_OK);
    ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 48u);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    TexturedQuad(8, 8, 40, 40);  // one texel per pixel
    const gfx::Image shown = Read();
    EXPECT_EQ(shown.At(10, 10), kRed);
    EXPECT_EQ(shown.At(22, 14), kRed);
    EXPECT_EQ(shown.At(10, 17), kBlue);
    EXPECT_EQ(shown.At(10, 38), kBlue);
    EXPECT_EQ(shown.At(30, 10), kBlue);
    EXPECT_EQ(shown.At(4, 4), kBlack);
    EXPECT_EQ(shown.At(45, 45), kBlack);
}

// Each format reads back as Direct3D stores it: 5 and 6-bit channels, and
// alpha 255 for formats without alpha. Drawn with source-alpha blending, a
// target without alpha covers the back buffer.
TEST_F(RenderTarget, EachFormatKeepsItsChannelsAndAlpha) {
    struct Case {
        D3DFORMAT format;
        D3DCOLOR read;   // of a clear to 0x80C08040
        D3DCOLOR shown;  // blended over black
        int tolerance;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80C08040, 0xFF604020, 2},
        {D3DFMT_X8R8G8B8, 0xFFC08040, 0xFFC08040, 2},
        {D3DFMT_R5G6B5, 0xFFC08040, 0xFFC08040, 5},
        {D3DFMT_X1R5G5B5, 0xFFC08040, 0xFFC08040, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        MakeTarget(16, 16, c.format);
        ASSERT_EQ(device_->SetRenderTarget(0, surface_), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80C08040, 1.0f, 0), D3D_OK);
        Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x40FF00FF);
        const gfx::Image image = ReadTarget();
        ASSERT_EQ(image.width, 16u);
        EXPECT_TRUE(NearArgb(image.At(8, 8), c.read, c.tolerance));
        const D3DCOLOR quad = (c.read & 0xFF000000) == 0xFF000000 ? 0xFFFF00FF : 0x40FF00FF;
        EXPECT_TRUE(NearArgb(image.At(1, 1), quad, c.tolerance));

        ASSERT_EQ(device_->SetRenderTarget(0, back_), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        TexturedQuad(0, 0, 16, 16);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        EXPECT_TRUE(NearArgb(Read().At(8, 8), c.shown, c.tolerance + 1));
        ReleaseTarget();
    }
}

// The back buffer holds red over green (top half) and blue (bottom half).
// StretchRect halves it into the texture the right way up; a magnified
// red-green edge stays sharp with POINT and mixes with LINEAR.
TEST_F(RenderTarget, StretchRectCopiesTheBackBufferPointOrLinear) {
    MakeTarget(32, 24, D3DFMT_X8R8G8B8);
    const RECT red{0, 0, 32, 24}, green{32, 0, 64, 24}, blue{0, 24, 64, 48};
    ASSERT_EQ(device_->ColorFill(back_, &red, kRed), D3D_OK);
    ASSERT_EQ(device_->ColorFill(back_, &green, kGreen), D3D_OK);
    ASSERT_EQ(device_->ColorFill(back_, &blue, kBlue), D3D_OK);

    ASSERT_EQ(device_->StretchRect(back_, nullptr, surface_, nullptr, D3DTEXF_POINT), D3D_OK);
    gfx::Image image = ReadTarget();
    ASSERT_EQ(image.width, 32u);
    EXPECT_EQ(image.At(3, 3), kRed);
    EXPECT_EQ(image.At(28, 3), kGreen);
    EXPECT_EQ(image.At(3, 20), kBlue);
    EXPECT_EQ(image.At(28, 20), kBlue);

    // Four pixels across the edge (two red, two green) become sixteen.
    const RECT edge{30, 4, 34, 5};
    const RECT row{0, 0, 16, 1};
    for (const D3DTEXTUREFILTERTYPE filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        SCOPED_TRACE(filter);
        ASSERT_EQ(device_->StretchRect(back_, &edge, surface_, &row, filter), D3D_OK);
        image = ReadTarget();
        EXPECT_EQ(image.At(0, 0), kRed);
        EXPECT_EQ(image.At(15, 0), kGreen);
        EXPECT_EQ(image.At(0, 1), kRed);  // outside the row: as before
        const D3DCOLOR middle = image.At(7, 0);
        const bool mixed = ((middle >> 16) & 0xFF) > 0x20 && ((middle >> 8) & 0xFF) > 0x20;
        EXPECT_EQ(mixed, filter == D3DTEXF_LINEAR) << std::hex << middle;
    }

    // Overlapping rectangles of one surface, a system-memory source and an
    // unknown filter are refused.
    const RECT a{0, 0, 8, 8}, b{4, 4, 12, 12};
    EXPECT_EQ(device_->StretchRect(surface_, &a, surface_, &b, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    const RECT far{16, 16, 24, 24};
    EXPECT_EQ(device_->StretchRect(surface_, &a, surface_, &far, D3DTEXF_POINT), D3D_OK);
    gfx::Surface* sysmem = nullptr;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sysmem),
        D3D_OK);
    EXPECT_EQ(device_->StretchRect(sysmem, nullptr, surface_, &a, D3DTEXF_POINT),
              D3DERR_INVALIDCALL);
    sysmem->Release();
    EXPECT_EQ(device_->StretchRect(back_, nullptr, surface_, nullptr, D3DTEXF_ANISOTROPIC),
              D3DERR_INVALIDCALL);
}

// Fills, uploads and draws may come in any order: none loses what another
// put into the texture.
TEST_F(RenderTarget, FillsUploadsAndDrawsKeepEachOthersPixels) {
    MakeTarget(8, 8, D3DFMT_A8R8G8B8);
    ASSERT_EQ(device_->ColorFill(surface_, nullptr, kBlue), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, surface_), D3D_OK);
    Quad(-0.5f, -0.5f, 3.5f, 7.5f, kRed);  // left half
    // A system-memory copy written into the bottom-right quarter.
    gfx::Surface* staging = nullptr;
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging),
        D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(staging->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     y * locked.Pitch);
        for (int x = 0; x < 4; ++x)
            row[x] = kGreen;
    }
    staging->UnlockRect();
    const POINT at{4, 4};
    ASSERT_EQ(device_->UpdateSurface(staging, nullptr, surface_, &at), D3D_OK);
    staging->Release();
    const RECT corner{6, 0, 8, 2};
    ASSERT_EQ(device_->ColorFill(surface_, &corner, 0xFFFFFFFF), D3D_OK);
    const gfx::Image image = ReadTarget();
    ASSERT_EQ(image.width, 8u);
    EXPECT_EQ(image.At(1, 1), kRed);
    EXPECT_EQ(image.At(1, 6), kRed);
    EXPECT_EQ(image.At(5, 1), kBlue);
    EXPECT_EQ(image.At(5, 5), kGreen);
    EXPECT_EQ(image.At(7, 0), 0xFFFFFFFFu);
}

// A reset lets go of the texture target: drawing goes to the new back
// buffer, over its whole viewport.
TEST_F(RenderTarget, ResetReturnsDrawingToTheBackBuffer) {
    MakeTarget(8, 8, D3DFMT_X8R8G8B8);
    ASSERT_EQ(device_->SetRenderTarget(0, surface_), D3D_OK);
    D3DPRESENT_PARAMETERS p = params_;
    ASSERT_EQ(device_->ResetEx(&p, nullptr), D3D_OK);
    gfx::Surface* current = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &current), D3D_OK);
    EXPECT_EQ(current, back_);
    current->Release();
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    const gfx::Image image = Read();
    EXPECT_EQ(image.At(0, 0), kRed);
    EXPECT_EQ(image.At(63, 47), kRed);
}

}  // namespace
