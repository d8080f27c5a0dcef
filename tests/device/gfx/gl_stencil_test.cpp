// Scissor rectangles and the stencil test on the OpenGL back end, and the
// scissor calls' rules on both back ends.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"
#include "support/pixel_compare.h"

namespace {

using V = device_testing::RhwVertex;

using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kRed;

using device_testing::GlDeviceTest;

// Draws pre-transformed quads into a 64x48 target and compares every pixel read back with one
// expected rectangle, to check scissor clipping and stencil results. A check usually clears, sets
// render states, draws through Quad or FullQuad and ends in ExpectRect. Render states and stencil
// contents carry over from step to step within a test, so the order of passes matters. One test
// instead runs the scissor getters and setters on the fixture's device and on a recording device
// side by side.
class ScissorStencil : public GlDeviceTest {
protected:
    // A quad over (left, top)..(right, bottom) target pixels in `colour`.
    void Quad(float left, float top, float right, float bottom, D3DCOLOR colour) {
        // Direct3D 9 puts pixel centres at whole coordinates, so moving the edges by half a pixel
        // places them between pixels. Quad(16, 12, 40, 30) then covers exactly columns 16 to 39
        // and rows 12 to 29. The corners follow triangle-strip order.
        const V v[4] = {{left - 0.5f, top - 0.5f, 0.5f, 1, colour},
                        {right - 0.5f, top - 0.5f, 0.5f, 1, colour},
                        {left - 0.5f, bottom - 0.5f, 0.5f, 1, colour},
                        {right - 0.5f, bottom - 0.5f, 0.5f, 1, colour}};
        // With depth testing off, only the scissor, viewport and stencil state decide which pixels
        // are drawn.
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    }
    void FullQuad(D3DCOLOR colour) { Quad(0, 0, 64, 48, colour); }
    void Clear() {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, kBlack, 1.0f, 0),
                  D3D_OK);
    }
    // Every pixel inside `r` is `inside`, every other `outside`.
    void ExpectRect(const RECT& r, D3DCOLOR inside, D3DCOLOR outside, const char* what) {
        const gfx::Image image = Read();
        int wrong = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                // Right and bottom are exclusive, so {0, 0, 0, 0} contains no pixel and asks for
                // `outside` everywhere. The casts keep the comparison signed, like RECT's members.
                const bool in = static_cast<std::int32_t>(x) >= r.left &&
                                static_cast<std::int32_t>(x) < r.right &&
                                static_cast<std::int32_t>(y) >= r.top &&
                                static_cast<std::int32_t>(y) < r.bottom;
                // The short circuit increments `wrong` only for a mismatch: all mismatches are
                // counted, but just the first three are printed.
                if (image.At(x, y) != (in ? inside : outside) && wrong++ < 3)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex
                                  << image.At(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    }
};

TEST_F(ScissorStencil, DrawsStayInsideTheScissorRectangleAndTheViewport) {
    const RECT scissor{10, 8, 30, 20};
    ASSERT_EQ(device_->SetScissorRect(&scissor), D3D_OK);
    Clear();
    FullQuad(kRed);
    ExpectRect({0, 0, 64, 48}, kRed, kBlack, "test off: the rectangle is not used");

    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    // The target is still wholly red from the draw before. Black outside the rectangle therefore
    // also shows that Clear is not cut by the scissor test.
    Clear();
    FullQuad(kRed);
    ExpectRect(scissor, kRed, kBlack, "inside the rectangle only");

    // A viewport that covers part of the rectangle: their overlap. (Clears
    // cover the viewport only, so the target is cleared first.)
    Clear();
    // Columns 20 to 49 meet the scissor's 10 to 29 in 20 to 29; the viewport has full height, so
    // rows 8 to 19 come from the scissor alone.
    const D3DVIEWPORT9 vp{20, 0, 30, 48, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    FullQuad(kRed);
    ExpectRect({20, 8, 30, 20}, kRed, kBlack, "the viewport's part of the rectangle");

    // An empty rectangle lets nothing through.
    const D3DVIEWPORT9 whole{0, 0, 64, 48, 0.0f, 1.0f};
    // The full viewport comes back first, so that the empty rectangle alone can stop the next
    // draw.
    ASSERT_EQ(device_->SetViewport(&whole), D3D_OK);
    // Left equals right: zero width is accepted, unlike a right edge that lies before the left
    // one.
    const RECT empty{5, 5, 5, 9};
    ASSERT_EQ(device_->SetScissorRect(&empty), D3D_OK);
    Clear();
    FullQuad(kRed);
    ExpectRect({0, 0, 0, 0}, kRed, kBlack, "empty rectangle");
}

TEST_F(ScissorStencil, TheRectangleCoversTheTargetAfterResetsAndTargetChanges) {
    gfx::RecordingBackend recorder;
    gfx::Direct3D* rec_d3d = nullptr;
    gfx::Device* rec = nullptr;
    ASSERT_EQ(recorder.Create9Ex(D3D_SDK_VERSION, &rec_d3d), D3D_OK);
    // The recording device gets the same 64x48 size, so the loop's expected numbers hold for both
    // devices.
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
    ASSERT_EQ(rec_d3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr, &rec),
              D3D_OK);
    for (gfx::Device* d : {device_, rec}) {
        RECT r{};
        ASSERT_EQ(d->GetScissorRect(&r), D3D_OK);
        EXPECT_EQ(r.right, 64);
        EXPECT_EQ(r.bottom, 48);
        const RECT inverted{10, 10, 5, 20};
        EXPECT_EQ(d->SetScissorRect(&inverted), D3DERR_INVALIDCALL);
        EXPECT_EQ(d->SetScissorRect(nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(d->GetScissorRect(nullptr), D3DERR_INVALIDCALL);
        const RECT small{1, 2, 3, 4};
        // A rectangle unlike either target's full size, so that the reset made by SetRenderTarget
        // below can be seen.
        ASSERT_EQ(d->SetScissorRect(&small), D3D_OK);
        ASSERT_EQ(d->GetScissorRect(&r), D3D_OK);
        EXPECT_EQ(r.left, 1);
        EXPECT_EQ(r.bottom, 4);

        gfx::Texture* target = nullptr;
        ASSERT_EQ(d->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                   D3DPOOL_DEFAULT, &target),
                  D3D_OK);
        gfx::Surface* level = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
        // Binding the 16x8 level must replace {1, 2, 3, 4} with {0, 0, 16, 8}.
        ASSERT_EQ(d->SetRenderTarget(0, level), D3D_OK);
        ASSERT_EQ(d->GetScissorRect(&r), D3D_OK);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, 16);
        EXPECT_EQ(r.bottom, 8);
        level->Release();
        target->Release();

        D3DCAPS9 caps{};
        ASSERT_EQ(d->GetDeviceCaps(&caps), D3D_OK);
        EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST);
    }
    rec->Release();
    rec_d3d->Release();
}

// The menus' layering: a first pass writes the stencil only, a second draws
// colour where the stencil test passes.
TEST_F(ScissorStencil, AStencilMaskPassThenAColourPassWithGreaterEqual) {
    Clear();
    device_->SetRenderState(D3DRS_STENCILENABLE, 1);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    // ALWAYS with REPLACE stores 2 in each pixel the quad covers; the rest keep the 0 from Clear.
    device_->SetRenderState(D3DRS_STENCILREF, 2);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Quad(16, 12, 40, 30, kBlue);
    ExpectRect({0, 0, 0, 0}, kBlue, kBlack, "the mask pass writes no colour");

    // Passes where 1 >= stencil: everywhere but the mask.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_GREATEREQUAL);
    // KEEP leaves the mask as it is, because the LESSEQUAL pass below tests the same stored
    // values.
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The reference is the left operand: 1 >= 0 passes outside the mask, 1 >= 2 fails inside it.
    device_->SetRenderState(D3DRS_STENCILREF, 1);
    FullQuad(kRed);
    ExpectRect({16, 12, 40, 30}, kBlack, kRed, "colour outside the mask");

    // LESSEQUAL with reference 2: only inside it.
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    // 2 <= 2 passes inside the mask, 2 <= 0 fails outside, so the red there survives.
    device_->SetRenderState(D3DRS_STENCILREF, 2);
    FullQuad(kBlue);
    ExpectRect({16, 12, 40, 30}, kBlue, kRed, "colour inside the mask");
}

TEST_F(ScissorStencil, MasksAndOperationsChangeTheStoredValues) {
    Clear();
    device_->SetRenderState(D3DRS_STENCILENABLE, 1);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // Written through a mask of 0x0F: 0xF3 stores 0x03.
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device_->SetRenderState(D3DRS_STENCILREF, 0xF3);
    device_->SetRenderState(D3DRS_STENCILWRITEMASK, 0x0F);
    Quad(0, 0, 32, 48, kBlue);
    // Incremented twice on the right half: 2 there, 5 where they overlap.
    device_->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFF);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    Quad(16, 0, 64, 48, kBlue);
    Quad(16, 0, 64, 48, kBlue);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // The stencil now holds three bands: 3 in columns 0 to 15, 5 in 16 to 31 and 2 in 32 to 63.
    // STENCILMASK is applied to both the reference and the stored value before they are compared.
    const struct {
        std::uint32_t ref, mask;
        RECT where;
    } cases[] = {
        {3, 0xFF, {0, 0, 16, 48}},
        {5, 0xFF, {16, 0, 32, 48}},
        {2, 0xFF, {32, 0, 64, 48}},
        {1, 0x01, {0, 0, 32, 48}},  // 3 and 5 have bit 0, 2 has not
    };
    for (const auto& c : cases) {
        // Clears colour only; the Clear helper would also zero the stencil values that the
        // remaining cases test.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
        device_->SetRenderState(D3DRS_STENCILREF, c.ref);
        device_->SetRenderState(D3DRS_STENCILMASK, c.mask);
        FullQuad(kRed);
        ExpectRect(c.where, kRed, kBlack, "stencil equal to the reference");
    }
}

TEST_F(ScissorStencil, WithoutStencilBitsTheStencilTestIsOff) {
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(64, 48);
    // This depth format has no stencil bits, which is also why the clear below leaves out the
    // stencil flag.
    p.AutoDepthStencilFormat = D3DFMT_D24X8;
    ASSERT_EQ(device_->ResetEx(&p, nullptr), D3D_OK);
    device_->SetRenderState(D3DRS_STENCILENABLE, 1);
    // NEVER would reject every pixel if the test ran, so a fully red target proves that it is off.
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NEVER);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
    FullQuad(kRed);
    ExpectRect({0, 0, 64, 48}, kRed, kBlack, "drawn everywhere");
}

}  // namespace
