// Pixel tests of the OpenGL back end: what Direct3D would put in each pixel
// for clears, fills and draws, read back from a headless device.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "device/gl_device_fixture.h"
#include "device/rhw_vertices.h"
#include "support/pixel_compare.h"

namespace {

using device_testing::RhwTexVertex;
using device_testing::RhwVertex;

using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;

using testing_support::NearArgb;

using device_testing::GlDeviceTest;

// Draws small scenes on a Direct3D 9 style device backed by OpenGL and checks the pixels that come
// back. A typical test clears the target, sets render states, submits vertices through
// DrawPrimitiveUP and reads the image with Read(). Shapes with hard edges are compared pixel by
// pixel by FilledExactly, while blended colours go through NearArgb with a small tolerance. The
// expected numbers assume a back buffer of 64 by 48 pixels, and states set on device_ stay in
// force for later draws of the same test, so the order of calls matters. Other tests cover refused
// calls, threads, reset and the adapter's description.
struct XyzVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR color;
};

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// Pixels inside [left, right) x [top, bottom) hold `inside`, all others
// `outside`; reports the first pixel that differs.
::testing::AssertionResult FilledExactly(const gfx::Image& image, int left, int top, int right,
                                         int bottom, D3DCOLOR inside, D3DCOLOR outside) {
    // The scan goes row by row, so the pixel reported is the topmost bad one, and the leftmost in
    // its row. When the rectangle spans the full image, `outside` is not compared with anything,
    // which is why such calls pass 0 for it.
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // The casts keep the comparison signed; a negative bound would otherwise turn into a
            // huge unsigned number.
            const bool in = static_cast<int>(x) >= left && static_cast<int>(x) < right &&
                            static_cast<int>(y) >= top && static_cast<int>(y) < bottom;
            const D3DCOLOR want = in ? inside : outside;
            if (image.At(x, y) != want) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << image.At(x, y)
                       << ", expected " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Each channel within `tolerance` of the expected one.
class GlDevice : public GlDeviceTest {
protected:
    // Takes screen coordinates. Direct3D 9 puts pixel centres at whole numbers, so a quad from
    // -0.5 to 63.5 covers columns 0 to 63. The strip order top-left, top-right, bottom-left,
    // bottom-right makes two triangles that share the diagonal, and the first runs clockwise,
    // which the default cull mode keeps. A failed ASSERT leaves only this helper, and the test
    // body goes on.
    void Quad(float l, float t, float r, float b, D3DCOLOR color, float z = 0.0f) {
        const RhwVertex v[4] = {
            {l, t, z, 1, color}, {r, t, z, 1, color}, {l, b, z, 1, color}, {r, b, z, 1, color}};
        ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    }
    // A null rectangle list with count 0 means the whole current viewport, so a test that needs a
    // background everywhere must call this before it narrows the viewport. Depth goes to 1.0, the
    // far end, so that the first quad drawn afterwards passes the depth test.
    void ClearTo(D3DCOLOR color) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0),
                  D3D_OK);
    }
};

TEST_F(GlDevice, NamesItsOpenGlContextForTheDeviceReport) {
    const std::string name = device_->BackendName();
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(name.rfind("OpenGL ", 0), 0u) << name;
    // The version the context gives (3.3 core asked for), then vendor and
    // renderer.
    EXPECT_GE(name.size(), std::string("OpenGL 3.3 core, x").size()) << name;
    EXPECT_NE(name.find(" core, "), std::string::npos) << name;
}

TEST_F(GlDevice, ClearFillsTheWholeViewport) {
    ClearTo(0xFF336699);
    EXPECT_TRUE(FilledExactly(Read(), 0, 0, 64, 48, 0xFF336699, 0));
}

TEST_F(GlDevice, ClearRectanglesAreCutToTheViewport) {
    ClearTo(kBlack);
    // The members are x, y, width and height, so this viewport spans columns 8 to 39 and rows 8 to
    // 23. Its overlap with the 0 to 20 clear rectangle is 8 to 20 both ways, and the black around
    // it must survive.
    const D3DVIEWPORT9 vp{8, 8, 32, 16, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    const D3DRECT rect{0, 0, 20, 20};
    ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(FilledExactly(Read(), 8, 8, 20, 20, kRed, kBlack));
}

TEST_F(GlDevice, ColorFillCoversItsRectangleOfTheBackBuffer) {
    ClearTo(kBlack);
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    const RECT rect{10, 5, 20, 15};
    EXPECT_EQ(device_->ColorFill(back, &rect, kGreen), D3D_OK);
    // This rectangle runs past the 64 by 48 surface. Unlike Clear, which cuts its rectangles,
    // ColorFill must refuse it as a whole: the final comparison also expects the part that would
    // have fitted, from (60, 40) on, to be still black.
    const RECT outside{60, 40, 70, 50};
    EXPECT_EQ(device_->ColorFill(back, &outside, kGreen), D3DERR_INVALIDCALL);
    // GetBackBuffer hands out a counted reference, which the caller has to give back.
    back->Release();
    EXPECT_TRUE(FilledExactly(Read(), 10, 5, 20, 15, kGreen, kBlack));
}

// A quad whose edges lie half a pixel out covers exactly the pixels between
// them, as D3D_ColorFill relies on.
TEST_F(GlDevice, PretransformedQuadWithHalfPixelEdgesCoversItsPixels) {
    ClearTo(kBlack);
    // Whole-number centres 10 to 19 lie between 9.5 and 19.5, and no centre falls on an edge, so
    // the result does not depend on any tie rule.
    Quad(9.5f, 4.5f, 19.5f, 14.5f, kBlue);
    EXPECT_TRUE(FilledExactly(Read(), 10, 5, 20, 15, kBlue, kBlack));
}

// Edges through pixel centres: the top and left pixels are in, the bottom
// and right ones out (Direct3D's top-left rule).
TEST_F(GlDevice, EdgesThroughPixelCentresFollowTheTopLeftRule) {
    ClearTo(kBlack);
    // Column 10 lies on the left edge and is drawn, column 20 lies on the right edge and is not,
    // and rows 5 and 15 behave likewise. OpenGL puts its pixel centres at halves and does not
    // itself say which edge owns a centre, so a change to the back end's position offset can break
    // this test while the half-pixel one still passes.
    Quad(10.0f, 5.0f, 20.0f, 15.0f, kBlue);
    EXPECT_TRUE(FilledExactly(Read(), 10, 5, 20, 15, kBlue, kBlack));
}

TEST_F(GlDevice, TexturedFormatWithoutTextureDrawsTheVertexColour) {
    ClearTo(kBlack);
    const D3DCOLOR c = 0xFF204080;
    // One colour at all four corners leaves nothing to interpolate, so the comparison can be
    // exact. The test binds no texture although the format carries texture coordinates.
    const RhwTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, c, 0, 0},
                               {63.5f, -0.5f, 0, 1, c, 1, 0},
                               {-0.5f, 47.5f, 0, 1, c, 0, 1},
                               {63.5f, 47.5f, 0, 1, c, 1, 1}};
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwTexVertex)), D3D_OK);
    EXPECT_TRUE(FilledExactly(Read(), 0, 0, 64, 48, c, 0));
}

TEST_F(GlDevice, VertexColoursBlendAcrossTheQuad) {
    ClearTo(kBlack);
    const RhwVertex v[4] = {{-0.5f, -0.5f, 0, 1, kRed},
                            {63.5f, -0.5f, 0, 1, kBlue},
                            {-0.5f, 47.5f, 0, 1, kRed},
                            {63.5f, 47.5f, 0, 1, kBlue}};
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    const gfx::Image image = Read();
    // Column x is sampled (x + 0.5) / 64 of the way across. Column 0 is therefore about 2 steps
    // short of pure red, and column 32 sits at 0.508, giving red near 126 and blue near 129; the
    // tolerance of 6 takes in these offsets.
    EXPECT_TRUE(NearArgb(image.At(0, 20), 0xFFFF0000, 6));
    EXPECT_TRUE(NearArgb(image.At(63, 20), 0xFF0000FF, 6));
    EXPECT_TRUE(NearArgb(image.At(32, 20), 0xFF7F0080, 6));
}

TEST_F(GlDevice, SourceAlphaBlendingMixesWithTheTarget) {
    ClearTo(kWhite);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Alpha 0x80 is 128/255. Red stays at 255 because source and target agree there, while green
    // and blue keep 255 * (255 - 128) / 255 = 127, or 0x7F.
    Quad(-0.5f, -0.5f, 63.5f, 47.5f, 0x80FF0000);
    EXPECT_TRUE(NearArgb(Read().At(5, 5), 0xFFFF7F7F, 2));
}

// The factor pairs the message window and the planes use, against
// Direct3D's arithmetic on the target's colour D and the source's S.
TEST_F(GlDevice, BlendFactorPairsFollowDirect3DsArithmetic) {
    struct Case {
        std::uint32_t source, destination;
        // Takes the source channel, the source alpha and the target channel. A plain function
        // pointer is enough because the lambdas in the table capture nothing.
        int (*mix)(int s, int sa, int d);  // one channel, 0..255
    };
    // For the first pair, blue has s = 144 and d = 64, giving 64 * 111 / 255 = 27. For the second,
    // red is 64 + 192 = 256, which must saturate at 255 and not wrap to 0.
    const Case cases[] = {
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR,
         [](int s, int, int d) { return d * (255 - s) / 255; }},
        {D3DBLEND_ONE, D3DBLEND_ONE, [](int s, int, int d) { return std::min(s + d, 255); }},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE,
         [](int s, int sa, int d) { return std::min(s * sa / 255 + d, 255); }},
        {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, [](int, int, int d) { return d * (255 - d) / 255; }},
    };
    const D3DCOLOR target = 0xFFC08040;
    const D3DCOLOR source = 0x80406090;
    for (const Case& c : cases) {
        // The target has to be laid down afresh for each case, because the previous quad covered
        // the whole image and blending reads what is there.
        ClearTo(target);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRS_SRCBLEND, c.source);
        device_->SetRenderState(D3DRS_DESTBLEND, c.destination);
        Quad(-0.5f, -0.5f, 63.5f, 47.5f, source);
        D3DCOLOR want = 0xFF000000;
        // Walks blue, green and red at shifts 0, 8 and 16. Alpha is not computed; `want` starts
        // with it at 0xFF.
        for (int shift = 0; shift < 24; shift += 8) {
            const int s = static_cast<int>((source >> shift) & 0xFF);
            const int d = static_cast<int>((target >> shift) & 0xFF);
            want |= static_cast<D3DCOLOR>(c.mix(s, static_cast<int>(source >> 24), d)) << shift;
        }
        // The table's integer divisions cut off fractions where the device may round, hence the
        // tolerance of 2.
        EXPECT_TRUE(NearArgb(Read().At(20, 20), want, 2)) << c.source << "/" << c.destination;
    }
}

TEST_F(GlDevice, AlphaTestDropsPixelsThatFailTheComparison) {
    ClearTo(kBlack);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // The two quads straddle the reference by one step, so a comparison that lets equal values
    // through, or loses the last bit of alpha, shows up. They meet at 31.5, between columns 31 and
    // 32, and do not overlap.
    device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    Quad(-0.5f, -0.5f, 31.5f, 47.5f, 0x80FF0000);  // equal: fails GREATER
    Quad(31.5f, -0.5f, 63.5f, 47.5f, 0x81FF0000);  // above: passes
    const gfx::Image image = Read();
    EXPECT_EQ(image.At(10, 10), kBlack);
    EXPECT_EQ(image.At(50, 10), kRed);
}

TEST_F(GlDevice, DepthTestKeepsTheNearerQuadUnlessDisabled) {
    ClearTo(kBlack);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // The near quad goes first, so only the depth test can keep the later, farther green away from
    // it. The comparison function is not set here; the test relies on Direct3D's default, less or
    // equal.
    Quad(-0.5f, -0.5f, 63.5f, 47.5f, kRed, 0.2f);
    Quad(-0.5f, -0.5f, 31.5f, 47.5f, kGreen, 0.8f);
    // With the depth test off, the same far depth of 0.8 overwrites the red on the right half.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Quad(31.5f, -0.5f, 63.5f, 47.5f, kGreen, 0.8f);
    const gfx::Image image = Read();
    EXPECT_EQ(image.At(10, 10), kRed);
    EXPECT_EQ(image.At(50, 10), kGreen);
}

TEST_F(GlDevice, CullModeDropsTrianglesByTheirWindingOnScreen) {
    struct Case {
        std::uint32_t cull;
        bool clockwise;
        bool drawn;
    };
    // Each cull mode is tried with both windings. Window y runs down in Direct3D and up in OpenGL,
    // so a flip in the back end that does not also account for winding would swap the CW and CCW
    // results.
    const Case cases[] = {
        {D3DCULL_CCW, true, true}, {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
        {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true},
    };
    for (const Case& c : cases) {
        ClearTo(kBlack);
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        // Clockwise on screen (y down): top-left, top-right, bottom-left.
        RhwVertex v[3] = {{0, 0, 0, 1, kRed}, {60, 0, 0, 1, kRed}, {0, 40, 0, 1, kRed}};
        // Exchanging the last two corners reverses the winding but leaves the covered area the
        // same, so pixel (5, 5) is inside the triangle in both cases.
        if (!c.clockwise)
            std::swap(v[1], v[2]);
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex)), D3D_OK);
        EXPECT_EQ(Read().At(5, 5), c.drawn ? kRed : kBlack)
            << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
}

TEST_F(GlDevice, WireframeLeavesTheInsideEmpty) {
    ClearTo(kBlack);
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    Quad(9.5f, 9.5f, 39.5f, 39.5f, kRed);
    // The strip's shared diagonal is drawn as a line too. It runs from (39.5, 9.5) to (9.5, 39.5),
    // where x + y is 49; the probe's sum is 50, so it lies just beside the diagonal and far from
    // the outer edges.
    EXPECT_EQ(Read().At(20, 30), kBlack);
}

// Transformed vertices: clip-space y up lands at the top of the viewport.
TEST_F(GlDevice, TransformedQuadLandsInTheViewportTheRightWayUp) {
    ClearTo(kBlack);
    // Lighting is on by default in Direct3D, and with no lights set the vertex colour would not
    // come through. Culling is turned off so that only the placement is tested.
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DVIEWPORT9 vp{0, 0, 32, 24, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    // Upper half of clip space, identity transforms.
    const XyzVertex v[4] = {
        {-1, 1, 0.5f, kGreen}, {1, 1, 0.5f, kGreen}, {-1, 0, 0.5f, kGreen}, {1, 0, 0.5f, kGreen}};
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(XyzVertex)), D3D_OK);
    // Clip x from -1 to 1 maps to 0 to 32, and clip y from 1 to 0 maps to rows 0 to 12. An
    // upside-down image would fill rows 12 to 23 instead.
    EXPECT_TRUE(FilledExactly(Read(), 0, 0, 32, 12, kGreen, kBlack));
}

TEST_F(GlDevice, WorldViewAndProjectionApplyInThatOrder) {
    ClearTo(kBlack);
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // World scales by 0.5, view moves right by 0.5: a quad of -1..1 covers
    // clip x 0..1 (the right half) whatever the projection, here identity.
    D3DXMATRIX world, view;
    D3DXMatrixScaling(&world, 0.5f, 0.5f, 1.0f);
    D3DXMatrixTranslation(&view, 0.5f, 0.0f, 0.0f);
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->SetTransform(D3DTS_VIEW, &view);
    // An x of -1 becomes -0.5 + 0.5 = 0, and 1 becomes 1. Applied the other way round, the two
    // matrices would give -0.25 to 0.75, which is columns 24 to 55. The y values are 2 because the
    // world matrix halves them to the full clip height.
    const XyzVertex v[4] = {
        {-1, 2, 0.5f, kRed}, {1, 2, 0.5f, kRed}, {-1, -2, 0.5f, kRed}, {1, -2, 0.5f, kRed}};
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(XyzVertex)), D3D_OK);
    EXPECT_TRUE(FilledExactly(Read(), 32, 0, 64, 48, kRed, kBlack));
}

TEST_F(GlDevice, ResetResizesTheBackBufferAndRestoresDefaultStates) {
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(40, 30);
    ASSERT_EQ(device_->ResetEx(&p, nullptr), D3D_OK);
    // Starts at the value that must not come back, so a query that writes nothing fails the test.
    std::uint32_t blend = 1;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, 0u);
    D3DVIEWPORT9 vp{};
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 40u);
    EXPECT_EQ(vp.Height, 30u);
    // Clearing and reading after the reset shows that the pixels, and not just the reported
    // viewport, have the new size.
    ClearTo(kRed);
    const gfx::Image image = Read();
    EXPECT_EQ(image.width, 40u);
    EXPECT_TRUE(FilledExactly(image, 0, 0, 40, 30, kRed, 0));
    EXPECT_EQ(device_->PresentEx(0), D3D_OK);
}

TEST_F(GlDevice, DrawsThatDoNotFitTheVertexFormatAreRefused) {
    const RhwVertex v[4] = {};
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Each call breaks one thing. A position with rhw plus a colour takes 20 bytes, so a stride of
    // 16 is too short; then come zero primitives and a null vertex pointer. The last draw has
    // valid arguments, but its format has no position.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, v, 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, 20), D3DERR_INVALIDCALL);
    device_->SetFVF(D3DFVF_DIFFUSE);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 20), D3DERR_INVALIDCALL);
}

TEST_F(GlDevice, OtherThreadsMaySetStatesButNotDraw) {
    // Both results start at the opposite of what is expected, so neither check can pass unless the
    // thread has run its calls.
    HRESULT clear = D3D_OK;
    HRESULT state = E_FAIL;
    std::thread other([&] {
        clear = device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
        state = device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    });
    // The join must come before the checks: the thread writes to these locals by reference, and
    // joining makes its writes visible here.
    other.join();
    EXPECT_EQ(clear, D3DERR_INVALIDCALL);
    EXPECT_EQ(state, D3D_OK);
}

TEST_F(GlDevice, AdapterIdentifierComesFromTheOpenGlStrings) {
    // Zeroed first, so strings or a version left unfilled fail the checks below.
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    EXPECT_GT(std::strlen(id.Driver), 0u);
    EXPECT_NE(id.DriverVersion, 0);
    D3DCAPS9 caps{};
    ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
}

}  // namespace
