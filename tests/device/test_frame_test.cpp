// The developer tool's test frame on the recorder: the calls and vertices
// behind the picture that "gametool device demo" saves.

#include "device/test_frame.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_owner.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "owner_fixture.h"

namespace {

using device_testing::OwnerTest;

// Runs DrawTestFrame on a recording device and compares what it sent with a fixed script. The
// first test sets the back buffer to the frame's own size, clears the recorder, draws, then checks
// the full call list in order and the vertices of selected draws. The second makes one draw fail
// and checks that the error comes back and the drawing stops there. Both need the owner and its
// device made first, since the frame is drawn through g_D3DApplication->device.
TEST_F(OwnerTest, TestFrameMakesTheExpectedCalls) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    p.BackBufferWidth = kTestFrameWidth;
    p.BackBufferHeight = kTestFrameHeight;
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    // Making the device records calls of its own; without this the list below would not begin at
    // BeginScene.
    recorder_.ClearCalls();

    ASSERT_EQ(DrawTestFrame(g_D3DApplication->device), D3D_OK);
    // The last number of a DrawPrimitiveUP is the vertex stride and must agree with the SetFVF
    // before it: 68 is four floats and a colour, 20 bytes; 324 adds two texture floats, 28; 66 is
    // three floats and a colour, 16.
    EXPECT_EQ(recorder_.CallTexts(), (std::vector<std::string>{
                                         "BeginScene()",
                                         // D3D_ColorFill of the whole back buffer
                                         "GetBackBuffer(0, 0, 0)",
                                         "SetFVF(68)",
                                         "SetTexture(0, 0)",
                                         "DrawPrimitiveUP(5, 2, 20)",
                                         // the graded quad, format 0x144
                                         "SetRenderState(137, 0)",
                                         "SetRenderState(7, 0)",
                                         "SetFVF(324)",
                                         "DrawPrimitiveUP(5, 2, 28)",
                                         // the blended fill
                                         "SetRenderState(27, 1)",
                                         "SetRenderState(19, 5)",
                                         "SetRenderState(20, 6)",
                                         "SetFVF(68)",
                                         "SetTexture(0, 0)",
                                         "DrawPrimitiveUP(5, 2, 20)",
                                         "SetRenderState(27, 0)",
                                         // camera, projection and the triangle
                                         "SetTransform(2)",
                                         "SetTransform(3)",
                                         "SetRenderState(22, 1)",
                                         "SetFVF(66)",
                                         "DrawPrimitiveUP(4, 1, 16)",
                                         "EndScene()",
                                     }));

    // The draws come in call order: 0 is the full fill, 1 the graded quad, 2 the blended fill, 3
    // the triangle.
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 4u);
    const gfx::RecordedCall& quad = draws[1];
    // Two triangles sent as a strip share an edge, so they take 2 + 2 = 4 vertices.
    ASSERT_EQ(quad.VertexCount(), 4u);
    EXPECT_EQ(quad.Vertex(0).x, 79.5f);
    EXPECT_EQ(quad.Vertex(0).diffuse, 0xFFFF4040u);
    EXPECT_EQ(quad.Vertex(3).x, 399.5f);
    EXPECT_EQ(quad.Vertex(3).y, 299.5f);
    EXPECT_EQ(quad.Vertex(3).u, 1.0f);
    EXPECT_EQ(quad.Vertex(3).v, 1.0f);
    const gfx::RecordedCall& veil = draws[2];
    EXPECT_EQ(veil.Vertex(0).x, 300.0f);
    EXPECT_EQ(veil.Vertex(3).y, 240.0f);
    EXPECT_EQ(veil.Vertex(0).diffuse, 0x80FFD040u);
    const gfx::RecordedCall& triangle = draws[3];
    EXPECT_EQ(triangle.fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(triangle.Vertex(0).x, 1.2f);
    EXPECT_EQ(triangle.Vertex(2).diffuse, 0xFFFF00FFu);
}

TEST_F(OwnerTest, TestFrameStopsAtTheFirstFailure) {
    ASSERT_TRUE(D3D_CreateDirect3D(false));
    const D3DPRESENT_PARAMETERS p = device_testing::OwnerParameters();
    ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
    // The last two arguments let one call through and fail the next one, so the fill succeeds and
    // the graded quad fails.
    recorder_.FailCall("DrawPrimitiveUP", D3DERR_INVALIDCALL, 1, 1);
    EXPECT_EQ(DrawTestFrame(g_D3DApplication->device), D3DERR_INVALIDCALL);
    // The failed call is recorded as well, which makes two; the blended fill and the triangle are
    // not reached.
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 2u);
    EXPECT_TRUE(recorder_.Calls("EndScene").empty());
}

}  // namespace
