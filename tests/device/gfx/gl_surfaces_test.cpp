// Stand-alone render-target and depth-stencil surfaces on the OpenGL back
// end: drawing into an off-screen target with its own depth surface, reading
// it back, copying it with StretchRect and filling it.

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"
#include "support/pixel_compare.h"

namespace {

using V = device_testing::RhwVertex;

using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;

using device_testing::GlDeviceTest;

// Creates render-target, depth-stencil and cube-face surfaces, draws, clears or copies into them,
// and checks the pixels that come back. Off-screen contents are read through ReadSurface, which
// copies them to system memory, while the fixture's Read serves the back-buffer checks. Tests
// share target_ and depth_, which the fixture owns and releases in TearDown; other surfaces are
// released by the test that obtained them. A test that has drawn off-screen must bind the back
// buffer again before it draws to or checks that one.
class Surfaces : public GlDeviceTest {
protected:
    void TearDown() override {
        // Either pointer may still be null, as not every test creates both surfaces. They are
        // released before the base class tears down its part.
        for (gfx::Surface* s : {target_, depth_})
            if (s)
                s->Release();
        GlDeviceTest::TearDown();
    }

    // Call this at most once per test: the new pointers overwrite target_ and depth_ without
    // releasing earlier ones. A failed ASSERT leaves only this helper, not the calling test.
    void MakeTargetAndDepth(std::uint32_t size, D3DFORMAT depth_format) {
        ASSERT_EQ(device_->CreateRenderTarget(size, size, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                              false, &target_),
                  D3D_OK);
        ASSERT_EQ(device_->CreateDepthStencilSurface(size, size, depth_format, D3DMULTISAMPLE_NONE,
                                                     0, true, &depth_),
                  D3D_OK);
    }

    // A quad over target pixels (left, top)..(right, bottom) at depth z.
    void Quad(float left, float top, float right, float bottom, float z, D3DCOLOR colour) {
        // The half-pixel shift puts the edges between pixel centres, so right and bottom are
        // exclusive. Depth testing is left as the caller set it; z is compared only if ZENABLE is
        // on.
        const V v[4] = {{left - 0.5f, top - 0.5f, z, 1, colour},
                        {right - 0.5f, top - 0.5f, z, 1, colour},
                        {left - 0.5f, bottom - 0.5f, z, 1, colour},
                        {right - 0.5f, bottom - 0.5f, z, 1, colour}};
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    }

    // The pixels of a render-target surface, through GetRenderTargetData.
    std::vector<std::uint32_t> ReadSurface(gfx::Surface* surface, std::uint32_t w, std::uint32_t h,
                                           D3DFORMAT format = D3DFMT_A8R8G8B8) {
        // The copy must have the surface's own format, because GetRenderTargetData refuses a
        // different one. Pixel (x, y) ends up at index y * w + x. Only formats of four bytes per
        // pixel fit this layout.
        gfx::Surface* copy = nullptr;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &copy),
                  D3D_OK);
        // An empty result marks a failed creation, which is why callers check the size or use
        // at().
        if (!copy)
            return {};
        EXPECT_EQ(device_->GetRenderTargetData(surface, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        std::vector<std::uint32_t> pixels(std::size_t{w} * h);
        if (copy->LockRect(&locked, nullptr, 0) == D3D_OK) {
            // Rows are copied one by one because Pitch, the distance between rows in bytes, may be
            // larger than w * 4.
            for (std::uint32_t y = 0; y < h; ++y)
                std::memcpy(&pixels[y * w],
                            static_cast<std::uint8_t*>(locked.pBits) +
                                y * static_cast<std::uint32_t>(locked.Pitch),
                            w * 4);
            copy->UnlockRect();
        }
        copy->Release();
        return pixels;
    }

    gfx::Surface* target_ = nullptr;
    gfx::Surface* depth_ = nullptr;
};

TEST_F(Surfaces, AnOffscreenTargetDrawsWithItsOwnDepthSurface) {
    MakeTargetAndDepth(32, D3DFMT_D24S8);
    ASSERT_EQ(device_->SetRenderTarget(0, target_), D3D_OK);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth_), D3D_OK);
    // The viewport is not set by the test: binding the 32x32 target must have changed it.
    D3DVIEWPORT9 vp{};
    ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 32u) << "the viewport covers the new target";
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0),
              D3D_OK);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // On the left half green fails, as 0.5 <= 0.3 is false, and red stays. On the right it meets
    // the cleared depth, 0.5 <= 1.0, and is drawn.
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    Quad(0, 0, 16, 32, 0.3f, kRed);    // near, left half
    Quad(0, 0, 32, 32, 0.5f, kGreen);  // behind it on the left, in front on the right
    const std::vector<std::uint32_t> pixels = ReadSurface(target_, 32, 32);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // Column 4 of row 5, in the left half; the next two checks look at the right half and the very
    // last pixel.
    EXPECT_EQ(pixels[5 * 32 + 4], kRed);
    EXPECT_EQ(pixels[5 * 32 + 28], kGreen);
    EXPECT_EQ(pixels[31 * 32 + 31], kGreen);

    gfx::Surface* bound = nullptr;
    ASSERT_EQ(device_->GetDepthStencilSurface(&bound), D3D_OK);
    EXPECT_EQ(bound, depth_);
    // GetDepthStencilSurface adds a reference for its caller, even though the pointer equals
    // depth_.
    bound->Release();
    // The back buffer saw none of it.
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    // The off-screen target was filled with blue, red and green, so black here means that none of
    // those draws landed in the back buffer.
    EXPECT_EQ(Read().At(5, 5), kBlack);
}

TEST_F(Surfaces, EachDepthFormatTestsDepth) {
    for (const D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32}) {
        gfx::Surface* depth = nullptr;
        ASSERT_EQ(device_->CreateDepthStencilSurface(64, 48, format, D3DMULTISAMPLE_NONE, 0, false,
                                                     &depth),
                  D3D_OK)
            << format;
        D3DSURFACE_DESC desc{};
        depth->GetDesc(&desc);
        EXPECT_EQ(desc.Format, format);
        EXPECT_EQ(desc.Usage, static_cast<std::uint32_t>(D3DUSAGE_DEPTHSTENCIL));
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
        // A new depth surface has no defined contents, so each one is cleared to 1.0 before
        // anything is tested against it.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0),
                  D3D_OK);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // Red at 0.25 passes against 1.0; green at 0.75 then fails against 0.25. The test sets no
        // ZFUNC and relies on the LESSEQUAL default.
        Quad(0, 0, 64, 48, 0.25f, kRed);
        Quad(0, 0, 64, 48, 0.75f, kGreen);  // behind: hidden
        EXPECT_EQ(Read().At(10, 10), kRed) << format;
        // Unbinding first means the device no longer uses the surface when the test gives up its
        // reference.
        ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
        depth->Release();
    }
}

TEST_F(Surfaces, StretchRectCopiesBetweenTargetsTheRightWayUp) {
    ASSERT_EQ(device_->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false,
                                          &target_),
              D3D_OK);
    // Top half red, bottom half blue.
    const RECT top{0, 0, 16, 8}, bottom{0, 8, 16, 16};
    // Two different halves make a copy that arrives upside down visible.
    ASSERT_EQ(device_->ColorFill(target_, &top, kRed), D3D_OK);
    ASSERT_EQ(device_->ColorFill(target_, &bottom, kBlue), D3D_OK);
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // At 2x, source row 8 starts at row 16, so rows 15 and 16 must be red and blue. The squeezed
    // case fills only rows 10 and 11, as bottom 12 is exclusive. The black entries lie just
    // outside or well clear of the destination and catch a copy that spills over.
    const struct {
        const char* name;
        RECT source, destination;
        D3DTEXTUREFILTERTYPE filter;
        // Back-buffer pixels and what they hold.
        std::vector<std::pair<POINT, D3DCOLOR>> expect;
    } cases[] = {
        {"whole, scaled up 2x, point",
         {0, 0, 16, 16},
         {0, 0, 32, 32},
         D3DTEXF_POINT,
         {{{5, 5}, kRed},
          {{5, 20}, kBlue},
          {{31, 15}, kRed},
          {{31, 16}, kBlue},
          {{40, 5}, kBlack}}},
        {"bottom half into a corner",
         {0, 8, 16, 16},
         {48, 40, 64, 48},
         D3DTEXF_NONE,
         {{{50, 42}, kBlue}, {{50, 38}, kBlack}}},
        {"top half squeezed, linear",
         {0, 0, 16, 8},
         {10, 10, 14, 12},
         D3DTEXF_LINEAR,
         {{{11, 11}, kRed}, {{11, 12}, kBlack}}},
    };
    for (const auto& c : cases) {
        // Each case starts from black, so pixels of an earlier copy cannot satisfy or spoil its
        // checks.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->StretchRect(target_, &c.source, back, &c.destination, c.filter), D3D_OK)
            << c.name;
        const gfx::Image image = Read();
        for (const auto& [at, colour] : c.expect)
            EXPECT_EQ(image.At(static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y)),
                      colour)
                << c.name << " at " << at.x << "," << at.y;
    }
    // And back: the back buffer into the target.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
    // Null rectangles stand for the whole surfaces, so 64x48 is scaled down to 16x16; with a
    // single colour the scaling cannot affect the result.
    ASSERT_EQ(device_->StretchRect(back, nullptr, target_, nullptr, D3DTEXF_POINT), D3D_OK);
    // The top byte of X8R8G8B8 carries no colour, so only the low 24 bits are compared.
    EXPECT_EQ(ReadSurface(target_, 16, 16, D3DFMT_X8R8G8B8).at(0) & 0xFFFFFF, kGreen & 0xFFFFFF);
    // The copy keeps the surface's format: another one is refused.
    gfx::Surface* other = nullptr;
    // Same size and pool as a valid copy; only A8R8G8B8 against the target's X8R8G8B8 differs, so
    // the refusal must come from the format.
    ASSERT_EQ(
        device_->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &other),
        D3D_OK);
    EXPECT_EQ(device_->GetRenderTargetData(target_, other), D3DERR_INVALIDCALL);
    other->Release();
    back->Release();
}

TEST_F(Surfaces, UnofferedFormatsAndBadArgumentsAreRefused) {
    gfx::Surface* s = nullptr;
    // Formats and sample counts that are not offered give NOTAVAILABLE, while a zero size or a
    // null result pointer gives INVALIDCALL.
    EXPECT_EQ(device_->CreateRenderTarget(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, false, &s),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device_->CreateDepthStencilSurface(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                                 false, &s),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device_->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8,
                                          static_cast<D3DMULTISAMPLE_TYPE>(4), 0, false, &s),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(
        device_->CreateRenderTarget(0, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, &s),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, false,
                                                 nullptr),
              D3DERR_INVALIDCALL);
    // The same pointer went through each refused call that takes one, so this shows that none of
    // them stored a surface.
    EXPECT_EQ(s, nullptr);
    // A target is no depth surface, nor a depth surface a target.
    MakeTargetAndDepth(16, D3DFMT_D16);
    EXPECT_EQ(device_->SetDepthStencilSurface(target_), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderTarget(0, depth_), D3DERR_INVALIDCALL);
}

// Surfaces may outlive their device; they keep their description.
TEST_F(Surfaces, SurfacesOutliveTheirDevice) {
    MakeTargetAndDepth(8, D3DFMT_D24S8);
    // Binding the depth surface means that the device goes away while one of the surfaces is still
    // in use by it.
    ASSERT_EQ(device_->SetDepthStencilSurface(depth_), D3D_OK);
    device_->Release();
    // Cleared so that the fixture keeps no pointer to the released device. TearDown later releases
    // both surfaces with the device already gone.
    device_ = nullptr;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(target_->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    gfx::Device* owner = nullptr;
    // The description outlives the device, but the link to it does not: asking for the owner must
    // fail rather than hand out a dead pointer.
    EXPECT_EQ(target_->GetDevice(&owner), D3DERR_INVALIDCALL);
}

}  // namespace

namespace {

// The member order must match the FVF used when drawing: a transformed position with rhw, then one
// three-component texture coordinate, 28 bytes in all.
struct CubeVertex {
    float x, y, z, rhw;
    float u, v, w;
};

// Each face of a render-target cube texture is a target of its own; the
// faces read back and sample as drawn.
TEST_F(Surfaces, CubeFacesAreTargetsOfTheirOwn) {
    gfx::CubeTexture* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                         D3DPOOL_DEFAULT, &cube),
              D3D_OK);
    // Indexed by D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. All six differ, so a face that is mixed
    // up with another shows.
    const D3DCOLOR colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (std::uint32_t face = 0; face < 6; ++face) {
        gfx::Surface* s = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &s), D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(0, s), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, colours[face], 1.0f, 0), D3D_OK);
        s->Release();
    }
    // Draw into the top half of face 2 (+Y).
    gfx::Surface* top = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &top), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, top), D3D_OK);
    // The bound depth buffer is never cleared in this test, so depth testing is switched off.
    device_->SetRenderState(D3DRS_ZENABLE, 0);
    // Covers rows 0 to 3 of the eight, leaving the lower half in the face's clear colour.
    Quad(0, 0, 8, 4, 0.5f, 0xFFFFFFFF);
    for (std::uint32_t face = 0; face < 6; ++face) {
        gfx::Surface* s = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &s), D3D_OK);
        const std::vector<std::uint32_t> pixels = ReadSurface(s, 8, 8);
        ASSERT_EQ(pixels.size(), 64u);
        // The last pixel keeps the clear colour on every face, while pixel 0 is white on face 2
        // only. Together they show that the quad reached no other face and that its top is the
        // first row read back.
        EXPECT_EQ(pixels[7 * 8 + 7], colours[face]) << "face " << face;
        EXPECT_EQ(pixels[0], face == 2 ? 0xFFFFFFFFu : colours[face]) << "face " << face;
        s->Release();
    }
    top->Release();

    // Sampled along +X and -Z: those faces' colours.
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Takes the cube face off the render target before the cube is sampled, since a texture must
    // not be read while it is being drawn to.
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    ASSERT_EQ(device_->SetTexture(0, cube), D3D_OK);
    // The vertices carry no diffuse colour, so the stage passes the texture's colour through
    // unchanged.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    // The directions select faces 0, 5 and 3. Face 2 is not among them: its middle is the border
    // between white and green.
    const struct {
        float u, v, w;
        D3DCOLOR expected;
    } looks[] = {{1, 0, 0, colours[0]}, {0, 0, -1, colours[5]}, {0, -1, 0, colours[3]}};
    for (const auto& look : looks) {
        // All four corners carry the same direction, so the whole target samples one point of the
        // cube and a single pixel is enough to check.
        const CubeVertex v[4] = {{-0.5f, -0.5f, 0, 1, look.u, look.v, look.w},
                                 {63.5f, -0.5f, 0, 1, look.u, look.v, look.w},
                                 {-0.5f, 47.5f, 0, 1, look.u, look.v, look.w},
                                 {63.5f, 47.5f, 0, 1, look.u, look.v, look.w}};
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CubeVertex)), D3D_OK);
        EXPECT_EQ(Read().At(30, 20), look.expected) << look.u << "," << look.v << "," << look.w;
    }
    // Unbinds the cube before the test drops its own reference.
    device_->SetTexture(0, nullptr);
    cube->Release();
}

}  // namespace
