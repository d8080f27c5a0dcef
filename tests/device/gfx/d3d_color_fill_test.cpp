// D3D_ColorFill: its calls and vertices on the recorder, its failure lines,
// and its pixels on the OpenGL device.

#include "device/gfx/d3d_color_fill.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/fvf.h"
#include "device/gfx/gfx.h"
#include "device/owner_fixture.h"

namespace {

using device_testing::OwnerTest;
using Lines = std::vector<std::u16string>;

// Gives each test an owner with a device, so the tests only deal with the fill itself.
class ColorFill : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
    void TearDown() override {
        // The depth is a global that outlives the test, so it is put back to 0 for whichever test
        // runs next.
        D3D_Depth2D = 0.0f;
        OwnerTest::TearDown();
    }
};

TEST_F(ColorFill, WholeBackBufferIsAPretransformedStripHalfAPixelOut) {
    D3D_Depth2D = 0.25f;
    ASSERT_EQ(D3D_ColorFill(nullptr, 0x80112233), D3D_OK);
    // 68 is 0x44, XYZRHW (0x4) with DIFFUSE (0x40). The draw is a triangle strip (5) of 2
    // triangles with a stride of 20 bytes: four floats and a 4-byte color.
    EXPECT_EQ(recorder_.CallTexts(),
              (std::vector<std::string>{"GetBackBuffer(0, 0, 0)", "SetFVF(68)", "SetTexture(0, 0)",
                                        "DrawPrimitiveUP(5, 2, 20)"}));
    const gfx::RecordedCall draw = recorder_.Calls("DrawPrimitiveUP")[0];
    EXPECT_EQ(draw.fvf, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(draw.VertexCount(), 4u);
    // Direct3D 9 puts pixel centers on whole coordinates, so the edges of 1280x720 lie at -0.5,
    // 1279.5 and 719.5. The strip order is top left, top right, bottom left, bottom right.
    const float corners[4][2] = {
        {-0.5f, -0.5f}, {1279.5f, -0.5f}, {-0.5f, 719.5f}, {1279.5f, 719.5f}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const gfx::VertexFields v = draw.Vertex(i);
        EXPECT_EQ(v.x, corners[i][0]) << "vertex " << i;
        EXPECT_EQ(v.y, corners[i][1]) << "vertex " << i;
        EXPECT_EQ(v.z, 0.25f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.diffuse, 0x80112233u);
    }
}

// No half-pixel shift is applied to a caller's rectangle, and the back buffer is not queried.
// Vertices 0 and 3 are opposite corners, so they fix all four edges.
TEST_F(ColorFill, GivenRectangleIsUsedUnchanged) {
    const RECT rect{10, 20, 30, 40};
    ASSERT_EQ(D3D_ColorFillRect(&rect, 0xFF00FF00), D3D_OK);
    EXPECT_TRUE(recorder_.Calls("GetBackBuffer").empty());
    const gfx::RecordedCall draw = recorder_.Calls("DrawPrimitiveUP")[0];
    EXPECT_EQ(draw.Vertex(0).x, 10.0f);
    EXPECT_EQ(draw.Vertex(0).y, 20.0f);
    EXPECT_EQ(draw.Vertex(3).x, 30.0f);
    EXPECT_EQ(draw.Vertex(3).y, 40.0f);
}

// The texture wrapper logs the error under its own name and returns it; the fill then logs it
// again and stops before drawing.
TEST_F(ColorFill, FailedUnbindIsLoggedTwiceAndNothingIsDrawn) {
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D_ColorFill(nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
    EXPECT_EQ(LogLines(),
              (Lines{u"D3D_SetTexture: D3DERR_INVALIDCALL", u"D3D_ColorFill: D3DERR_INVALIDCALL"}));
}

TEST_F(ColorFill, FailedDrawIsLogged) {
    recorder_.FailCall("DrawPrimitiveUP", D3DERR_DEVICELOST);
    EXPECT_EQ(D3D_ColorFill(nullptr, 0), D3DERR_DEVICELOST);
    EXPECT_EQ(LogLines(), Lines{u"D3D_ColorFill: D3DERR_DEVICELOST"});
}

// Uses OwnerTest directly, because the ColorFill fixture would create a device.
TEST_F(OwnerTest, ColorFillWithoutADeviceFails) {
    EXPECT_EQ(D3D_ColorFill(nullptr, 0), E_FAIL);
    EXPECT_EQ(LogLines(), Lines{u"D3D_ColorFill: E_FAIL"});
}

// The same calls on the OpenGL back end give the pixels Direct3D would.
TEST(ColorFillOnOpenGl, FillsTheBackBufferAndIntegerRectangles) {
    // The last argument 0 keeps a driver that the environment has already chosen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 24;
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    gfx::Device* device = g_D3DApplication->device;
    device->SetRenderState(D3DRS_LIGHTING, 0);

    ASSERT_EQ(D3D_ColorFill(nullptr, 0xFF0000FF), D3D_OK);
    // Right and bottom are exclusive: x runs from 4 to 11 and y from 2 to 9, an 8x8 block.
    const RECT rect{4, 2, 12, 10};
    ASSERT_EQ(D3D_ColorFillRect(&rect, 0xFFFFFF00), D3D_OK);
    gfx::Image image;
    ASSERT_EQ(device->ReadBackBuffer(&image), D3D_OK);
    for (std::uint32_t y = 0; y < 24; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const bool in = x >= 4 && x < 12 && y >= 2 && y < 10;
            // Checks every pixel, so a fill that is one row or column off fails at that position.
            // Outside the rectangle the first fill must still show.
            ASSERT_EQ(image.At(x, y), in ? 0xFFFFFF00u : 0xFF0000FFu) << x << ", " << y;
        }
    }
    // There is no fixture here to clean up, so the test deletes the owner itself.
    delete g_D3DApplication;
}

}  // namespace
