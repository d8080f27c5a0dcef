// Plane vertices: the buffer, the transform, colour changes, the second
// texture set, and what drawing sends to the device.

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/plane_fixture.h"
#include "device/texture/d3d_plane.h"

namespace {

using plane_testing::BufferVertices;
using plane_testing::PlaneTest;
using plane_testing::PlaneVertex;
using Lines = std::vector<std::u16string>;

// Follows a plane's vertices from CreateVB, which copies them into a buffer and measures their
// bounds, through UpdateVertices to Draw. Setting a position, scale, angle or colour changes
// nothing by itself: the matching flag must be raised as well, and UpdateVertices then rewrites
// the buffer and clears the flag. Draw does this update before it sends anything. Results are read
// back from the buffer, and device calls are compared as recorded text.
TEST_F(PlaneTest, AFormatWithoutRhwIsRefusedWithItsLine) {
    D3DPlane* plane = NewPlane();
    const std::vector<std::uint8_t> quad = plane_testing::TenByTwentyQuad();
    EXPECT_EQ(plane->CreateVB(D3DPT_TRIANGLESTRIP, 0x142, quad.data(), 4, 0, D3DPOOL_SYSTEMMEM),
              E_INVALIDARG);
    EXPECT_EQ(LogLines(), Lines{u"D3DPlane::CreateVB: invalid fvf format."});
    EXPECT_TRUE(recorder_.Calls("CreateVertexBuffer").empty());
    EXPECT_EQ(plane->vertex_buffer, nullptr);
    EXPECT_EQ(plane->flags & D3DPlane::kHasVertexBuffer, 0u);
}

TEST_F(PlaneTest, NewBufferIsASystemMemoryCopyOfTheVertices) {
    D3DPlane* plane = NewPlane();
    const std::vector<std::uint8_t> quad = plane_testing::TenByTwentyQuad();
    ASSERT_EQ(plane->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvfTex1, quad.data(), 4, 0,
                              D3DPOOL_SYSTEMMEM),
              D3D_OK);
    // 112 bytes are 4 vertices of 28, 324 is kFvfTex1 and the last 2 is D3DPOOL_SYSTEMMEM.
    EXPECT_EQ(recorder_.CallTexts(),
              std::vector<std::string>{"CreateVertexBuffer(112, 0, 324, 2)"});
    EXPECT_EQ(plane->vertex_stride, 28u);
    EXPECT_EQ(plane->vertex_count, 4u);
    EXPECT_NE(plane->flags & D3DPlane::kHasVertexBuffer, 0u);
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[3].x, 10.0f);
    EXPECT_EQ(v[3].y, 20.0f);
    EXPECT_EQ(v[2].color, 0xFF778899u);
    EXPECT_EQ(v[3].u, 1.0f);
    // Bounds are left, top, right and bottom, taken from the corners (0, 0) and (10, 20).
    EXPECT_EQ(plane->bounds[0], 0.0f);
    EXPECT_EQ(plane->bounds[1], 0.0f);
    EXPECT_EQ(plane->bounds[2], 10.0f);
    EXPECT_EQ(plane->bounds[3], 20.0f);
}

TEST_F(PlaneTest, AFailedBufferIsLoggedWithTheName) {
    D3DPlane* plane = NewPlane();
    plane->name = u"title";
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    const std::vector<std::uint8_t> quad = plane_testing::TenByTwentyQuad();
    EXPECT_EQ(plane->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvfTex1, quad.data(), 4, 0,
                              D3DPOOL_SYSTEMMEM),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(LogLines(), Lines{u": D3DERR_OUTOFVIDEOMEMORY \"title\""});
    EXPECT_EQ(plane->flags & D3DPlane::kHasVertexBuffer, 0u);
}

// One row of the table below: the settings to put on the plane, then the corners expected from
// them. The angle is in radians.
struct TransformCase {
    const char* what;
    float scale_x, scale_y, angle;
    bool pixel_centres;
    // Where the quad's corners (0, 0) and (10, 20) go, with the pivot (5, 10)
    // placed at (5, 10).
    float first_x, first_y, last_x, last_y;
};

// GoogleTest prints a failing case with this operator; without it the struct would appear as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const TransformCase& c) {
    return out << c.what;
}

class PlaneTransform : public PlaneTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(PlaneTransform, MovesTheCornersAboutThePivot) {
    const TransformCase& c = GetParam();
    D3DPlane* plane = QuadPlane();
    // Pivot and position are the same point, so the identity case leaves the quad in place and
    // what moves comes from scale, angle or pixel centres.
    plane->pivot[0] = 5;
    plane->pivot[1] = 10;
    plane->position[0] = 5;
    plane->position[1] = 10;
    plane->scale[0] = c.scale_x;
    plane->scale[1] = c.scale_y;
    plane->angle = c.angle;
    if (c.pixel_centres)
        plane->flags |= D3DPlane::kPixelCentres;
    plane->flags |= D3DPlane::kTransformChanged;
    ASSERT_EQ(plane->UpdateVertices(false), D3D_OK);
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    ASSERT_EQ(v.size(), 4u);
    // A tolerance is needed because a float quarter turn does not give an exact 0 and 1 for cosine
    // and sine.
    EXPECT_NEAR(v[0].x, c.first_x, 1e-4);
    EXPECT_NEAR(v[0].y, c.first_y, 1e-4);
    EXPECT_NEAR(v[3].x, c.last_x, 1e-4);
    EXPECT_NEAR(v[3].y, c.last_y, 1e-4);
    EXPECT_EQ(plane->flags & D3DPlane::kTransformChanged, 0u);
}

// A corner is taken relative to the pivot, scaled, turned and moved to the position. Doubled and
// halved, (0, 0) becomes 5 - 5 * 2 = -5 and 10 - 10 * 0.5 = 5. In the quarter turn its offset (-5,
// -10) becomes (10, -5), hence (15, 5). About pixel centres, mirroring works on offsets half a
// pixel larger and takes the half off afterwards: (-5 + 0.5) * -1 + 5 - 0.5 = 9, one less than the
// plain mirror's 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneTransform,
    ::testing::Values(TransformCase{"identity", 1, 1, 0, false, 0, 0, 10, 20},
                      TransformCase{"mirrored left to right", -1, 1, 0, false, 10, 0, 0, 20},
                      TransformCase{"mirrored top to bottom", 1, -1, 0, false, 0, 20, 10, 0},
                      TransformCase{"doubled in x, halved in y", 2, 0.5f, 0, false, -5, 5, 15, 15},
                      TransformCase{"quarter turn", 1, 1, std::numbers::pi_v<float> / 2, false, 15,
                                    5, -5, 15},
                      TransformCase{"mirrored about pixel centres", -1, 1, 0, true, 9, 0, -1, 20}));

TEST_F(PlaneTest, DepthIsThePositionsZClampedToTheUnitRange) {
    D3DPlane* plane = QuadPlane();
    for (const auto& [z, depth] : {std::pair{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}}) {
        plane->position[2] = z;
        // Raised again in every round, because each update clears it.
        plane->flags |= D3DPlane::kTransformChanged;
        ASSERT_EQ(plane->UpdateVertices(false), D3D_OK);
        EXPECT_EQ(BufferVertices(*plane)[1].z, depth) << "z " << z;
    }
}

TEST_F(PlaneTest, ColourChangeReplacesTheWholeVertexColour) {
    D3DPlane* plane = QuadPlane();
    // Alpha and colour both come from the plane, so the four different vertex colours become one.
    plane->color = 0x80AABBCCu;
    plane->flags |= D3DPlane::kColorChanged;
    ASSERT_EQ(plane->UpdateVertices(false), D3D_OK);
    for (const PlaneVertex& v : BufferVertices(*plane))
        EXPECT_EQ(v.color, 0x80AABBCCu);
    // The mask covers all the change flags, so nothing is left for a later update.
    EXPECT_EQ(plane->flags & D3DPlane::kChangedFlags, 0u);
}

TEST_F(PlaneTest, AlphaChangeKeepsEachVertexsOwnColourAndPosition) {
    D3DPlane* plane = QuadPlane();
    // A colour change first: the alpha change then starts again from the
    // vertices as given.
    plane->color = 0xFF000000u;
    plane->flags |= D3DPlane::kColorChanged;
    ASSERT_EQ(plane->UpdateVertices(false), D3D_OK);
    // Only the top byte counts here. The first vertex was given as 0xFF112233 and becomes
    // 0x40112233; neither this white nor the earlier black shows.
    plane->color = 0x40FFFFFFu;
    plane->position[0] = 100;  // without the transform flag: not applied
    plane->flags |= D3DPlane::kAlphaChanged;
    ASSERT_EQ(plane->UpdateVertices(false), D3D_OK);
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    EXPECT_EQ(v[0].color, 0x40112233u);
    EXPECT_EQ(v[3].color, 0x40AABBCCu);
    EXPECT_EQ(v[3].x, 10.0f);
    // The bounds stay at the right edge of 10 as well, since the position was not applied.
    EXPECT_EQ(plane->bounds[2], 10.0f);
}

TEST_F(PlaneTest, SecondTextureSetCopiesTheFirstAndKeepsUsageAndPool) {
    D3DPlane* plane = NewPlane();
    const std::vector<std::uint8_t> quad = plane_testing::TenByTwentyQuad();
    ASSERT_EQ(plane->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvfTex1, quad.data(), 4,
                              D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT),
              D3D_OK);
    recorder_.ClearCalls();
    ASSERT_EQ(plane->ConvertToTex2(), D3D_OK);
    // The second set adds 8 bytes to each vertex, so 4 * 36 = 144. 580 is the format with two
    // texture sets, 512 is D3DUSAGE_DYNAMIC and 0 the default pool, both as in the first buffer.
    EXPECT_EQ(recorder_.CallTexts(),
              std::vector<std::string>{"CreateVertexBuffer(144, 512, 580, 0)"});
    EXPECT_EQ(plane->fvf, D3DPlane::kFvfTex2);
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[3].u2, v[3].u);
    EXPECT_EQ(v[3].v2, 1.0f);
    EXPECT_EQ(v[1].color, 0xFF445566u);

    recorder_.ClearCalls();
    // A plane that already has two sets succeeds without touching the device, so converting twice
    // does no harm.
    EXPECT_EQ(plane->ConvertToTex2(), S_OK);
    EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(PlaneTest, SecondTextureSetNeedsVertices) {
    // No CreateVB has run on this plane, so there is nothing to copy.
    EXPECT_EQ(NewPlane()->ConvertToTex2(), E_FAIL);
}

TEST_F(PlaneTest, DrawingSetsFilterBlendStreamFormatAndTexture) {
    D3DPlane* plane = QuadPlane();
    plane->filter = D3DTEXF_LINEAR;
    plane->destination_blend = D3DBLEND_ONE;
    ASSERT_EQ(plane->Draw(true), D3D_OK);
    // The order is part of the check. Sampler states 6 and 5 are the minifying and magnifying
    // filters, both linear; render states 19 and 20 are the source and destination blends. This
    // plane has no texture, so stage 0 is set to none. A strip of 4 vertices draws 2 triangles.
    EXPECT_EQ(recorder_.CallTexts(),
              (std::vector<std::string>{"SetSamplerState(0, 6, 2)", "SetSamplerState(0, 5, 2)",
                                        "SetRenderState(19, 5)", "SetRenderState(20, 2)",
                                        "SetStreamSource(0, 1, 0, 28)", "SetFVF(324)",
                                        "SetTexture(0, 0)", "DrawPrimitive(5, 0, 2)"}));
    const gfx::RecordedCall draw = recorder_.Calls("DrawPrimitive")[0];
    ASSERT_EQ(draw.VertexCount(), 4u);
    EXPECT_EQ(draw.Vertex(3).x, 10.0f);
}

TEST_F(PlaneTest, DrawingWithoutFilterOrBlendLeavesThemAlone) {
    D3DPlane* plane = QuadPlane();
    // False leaves the blend states out, and a plane whose filter was not set sends no sampler
    // states. Whatever the device had before stays in force.
    ASSERT_EQ(plane->Draw(false), D3D_OK);
    EXPECT_TRUE(recorder_.Calls("SetSamplerState").empty());
    EXPECT_TRUE(recorder_.Calls("SetRenderState").empty());
}

TEST_F(PlaneTest, DrawingBringsChangedVerticesUpToDateFirst) {
    D3DPlane* plane = QuadPlane();
    plane->position[0] = 3;
    plane->flags |= D3DPlane::kTransformChanged;
    ASSERT_EQ(plane->Draw(false), D3D_OK);
    // The recorder keeps the vertices as drawn, so x = 0 + 3 shows that the update came before the
    // draw and not after it.
    EXPECT_EQ(recorder_.Calls("DrawPrimitive")[0].Vertex(0).x, 3.0f);
    EXPECT_EQ(plane->flags & D3DPlane::kChangedFlags, 0u);
}

TEST_F(PlaneTest, DrawFailuresAreLoggedWithTheNameOrNoName) {
    D3DPlane* plane = QuadPlane();
    recorder_.FailCall("DrawPrimitive", D3DERR_DEVICELOST, 0, 1);
    EXPECT_EQ(plane->Draw(false), D3DERR_DEVICELOST);
    plane->name = u"map";
    // Fails at an earlier step than the first draw. This error is logged by D3D_SetTexture, so its
    // line lacks the plane's name although one is set; Draw returns the device's code unchanged in
    // both cases.
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_EQ(plane->Draw(false), D3DERR_INVALIDCALL);
    EXPECT_EQ(LogLines(),
              (Lines{u": D3DERR_DEVICELOST \"no name\"", u"D3D_SetTexture: D3DERR_INVALIDCALL"}));
}

}  // namespace
