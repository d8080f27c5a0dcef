/*
 * Builds effect shapes directly, without registering or stepping them, sets their current state
 * and checks the vertices that WriteVertices puts into a buffer. Billboards, triangles and 2D
 * planes write screen vertices in pixels around the centre (640, 360); CPrimitive writes world
 * vertices and leaves the projection to the device. The eye is 10 units in front of the origin,
 * which fixes the expected pixel scale, rhw and fog. The return value is the number of vertices
 * written, 0 when there is nothing to draw, so it is checked before the buffer is read.
 */
#include <cmath>
#include <cstdint>
#include <numbers>

#include <gtest/gtest.h>

#include "base/ref.h"
#include "device/texture/d3d_texture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/billboard_kinds.h"

using namespace tavrin::effect;

namespace billboard_vertices_test {

class BillboardVertices : public effect_testing::billboard_test {
protected:
    // Pixels per world unit at the origin, 10 units from the eye.
    float pixels_per_unit() const { return device.state.projection._11 * 640.0f / 10.0f; }

    // Must be used only with shapes whose GetStride is 32, and the world buffer with those of
    // stride 28: the vertices are laid out by the shape, not by the buffer.
    screen_vertex_t quad[4]{};
    world_vertex_t world[4]{};
};

}  // namespace billboard_vertices_test

using namespace billboard_vertices_test;

TEST_F(BillboardVertices, AQuadAtTheLookAtPointLiesAroundTheScreenCentreScaledByDistance) {
    CBillboard b(runtime, effect_testing::billboard_param(0xFF336699u), 5, 1.0);
    b.current.size[0] = 2.0f;
    ASSERT_EQ(b.WriteVertices(quad), 4u);
    const float s = pixels_per_unit();
    // Corners come in strip order: left-top, right-top, left-bottom, right-bottom. Size is half
    // the extent, so the quad reaches 2 × s to each side and 1 × s up and down, with the same
    // scale on both axes.
    const float expected[4][2] = {{640.0f - 2.0f * s, 360.0f - s},
                                  {640.0f + 2.0f * s, 360.0f - s},
                                  {640.0f - 2.0f * s, 360.0f + s},
                                  {640.0f + 2.0f * s, 360.0f + s}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad[i].x, expected[i][0], 1e-3f) << "vertex " << i;
        EXPECT_NEAR(quad[i].y, expected[i][1], 1e-3f) << "vertex " << i;
        // This is one over the distance to the eye, 1 / 10.
        EXPECT_FLOAT_EQ(quad[i].rhw, 0.1f);
        EXPECT_EQ(quad[i].diffuse, 0xFF336699u);
        EXPECT_EQ(quad[i].specular, 0u) << "no fog";
    }
    EXPECT_EQ(quad[0].u, 0.0f);
    EXPECT_EQ(quad[3].u, 1.0f);
    EXPECT_EQ(quad[3].v, 1.0f);
    EXPECT_GT(quad[0].z, 0.0f);
    EXPECT_LT(quad[0].z, 1.0f);
    // Position with rhw (0x004), diffuse (0x040), specular (0x080) and one texture coordinate set
    // (0x100). That is 16 + 4 + 4 + 8 = 32 bytes.
    EXPECT_EQ(b.GetFVF(), 0x1C4u);
    EXPECT_EQ(b.GetStride(), 32u);
}

TEST_F(BillboardVertices, PivotAndRotationMoveTheCorners) {
    CBillboard b(runtime, effect_testing::billboard_param(), 5, 1.0);
    // A corner lies at (±1 - pivot) × s from the position. With -1 the left and top edges are at
    // (-1 + 1) × s = 0 and the right and bottom ones at 2 × s.
    b.current.pivot[0] = -1.0f;  // the left edge on the position
    b.current.pivot[1] = -1.0f;  // the top edge on the position
    ASSERT_EQ(b.WriteVertices(quad), 4u);
    const float s = pixels_per_unit();
    EXPECT_NEAR(quad[0].x, 640.0f, 1e-3f);
    EXPECT_NEAR(quad[0].y, 360.0f, 1e-3f);
    EXPECT_NEAR(quad[3].x, 640.0f + 2.0f * s, 1e-3f);
    EXPECT_NEAR(quad[3].y, 360.0f + 2.0f * s, 1e-3f);
    // With the pivot back at the middle, left-top is (-s, -s) again, and a quarter turn takes it
    // to (s, -s), where right-top was.
    b.current.pivot[0] = 0.0f;
    b.current.pivot[1] = 0.0f;
    b.current.rotation = std::numbers::pi_v<float> / 2.0f;  // (dx, dy) -> (-dy, dx)
    ASSERT_EQ(b.WriteVertices(quad), 4u);
    EXPECT_NEAR(quad[0].x, 640.0f + s, 1e-3f) << "left-top (-s, -s) turned";
    EXPECT_NEAR(quad[0].y, 360.0f - s, 1e-3f);
}

TEST_F(BillboardVertices, BehindTheCameraNothingIsWritten) {
    // The eye is at z -10 looking towards +z, so z -20 lies 10 units behind it. Dividing by that
    // depth would mirror the quad onto the screen.
    CBillboard b(runtime, effect_testing::billboard_param(0xFFFFFFFFu, 0.0f, 0.0f, -20.0f), 5, 1.0);
    EXPECT_EQ(b.WriteVertices(quad), 0u);
    CTriangle t(runtime, effect_testing::billboard_param(0xFFFFFFFFu, 0.0f, 0.0f, -20.0f), 5, 1.0);
    EXPECT_EQ(t.WriteVertices(quad), 0u);
}

TEST_F(BillboardVertices, CategorySixPremultipliesTheColour) {
    CBillboard six(runtime, effect_testing::billboard_param(0x80FF0000u), 6, 1.0);
    ASSERT_EQ(six.WriteVertices(quad), 4u);
    EXPECT_EQ(quad[0].diffuse, 0x80800000u) << "red 255 x 128 / 255";
    // The same colour in category 5 keeps its red of 255, so it is the category that decides, not
    // the alpha.
    CBillboard five(runtime, effect_testing::billboard_param(0x80FF0000u), 5, 1.0);
    ASSERT_EQ(five.WriteVertices(quad), 4u);
    EXPECT_EQ(quad[0].diffuse, 0x80FF0000u);
}

TEST_F(BillboardVertices, FogGoesIntoTheSpecularAlpha) {
    runtime.view.fog.enabled = 1;
    runtime.view.fog.mode = D3DFOG_LINEAR;
    // In linear mode this field is the start, so the fog runs from 0 to 20 and a quad at distance
    // 10 is half way in.
    runtime.view.fog.density_or_start = 0.0f;
    runtime.view.fog.end = 20.0f;
    CBillboard b(runtime, effect_testing::billboard_param(), 5, 1.0);
    ASSERT_EQ(b.WriteVertices(quad), 4u);
    EXPECT_EQ(quad[0].specular, 0x7F000000u) << "(20 - 10) / 20 x 255, truncated";
    C2DPlane plane(runtime, effect_testing::billboard_param(), 5, 1.0);
    // Even with its position taken through the camera, and so with a depth that fog could use, the
    // plane leaves specular at 0.
    plane.project = 1;
    ASSERT_EQ(plane.WriteVertices(quad), 4u);
    EXPECT_EQ(quad[0].specular, 0u) << "screen quads take no fog";
}

TEST_F(BillboardVertices, TextureCoordinatesAreScaledToTheImageInsideItsTexture) {
    CBillboard b(runtime, effect_testing::billboard_param(), 5, 1.0);
    auto* const texture = new D3DTexture;
    // The image fills only a corner of its texture: 48 / 64 = 0.75 of the width and 8 / 32 = 0.25
    // of the height. A u of 0.5 therefore becomes 0.375, and 1 becomes 0.75, so the unused rest is
    // never sampled.
    texture->texture_width = 64;
    texture->texture_height = 32;
    texture->image_width = 48;
    texture->image_height = 8;
    b.texture = Ref<D3DTexture>::adopt(texture);
    b.current.uv[0] = 0.5f;
    ASSERT_EQ(b.WriteVertices(quad), 4u);
    EXPECT_EQ(quad[0].u, 0.375f);
    EXPECT_EQ(quad[1].u, 0.75f);
    EXPECT_EQ(quad[2].v, 0.25f);
}

TEST_F(BillboardVertices, AScreenPlaneKeepsItsPixelSize) {
    // Without projection the position is already in pixels and its z goes straight into the vertex
    // depth. The half size of 20 x 10 gives x from 80 to 120 and y from 40 to 60.
    BillboardParam param = effect_testing::billboard_param(0xFF00FF00u, 100.0f, 50.0f, 0.25f);
    param.size[0] = 20.0f;
    param.size[1] = 10.0f;
    C2DPlane plane(runtime, param, 5, 1.0);
    ASSERT_EQ(plane.WriteVertices(quad), 4u);
    EXPECT_EQ(quad[0].x, 80.0f);
    EXPECT_EQ(quad[0].y, 40.0f);
    EXPECT_EQ(quad[3].x, 120.0f);
    EXPECT_EQ(quad[3].y, 60.0f);
    EXPECT_EQ(quad[0].z, 0.25f);
    EXPECT_EQ(quad[0].rhw, 1.0f);
    // Projected: at the screen centre, still 20 pixels wide on each side.
    plane.project = 1;
    // The origin projects to (640, 360). Only the position is projected: the half size is not
    // divided by the distance, so the left edge is at 640 - 20 and the bottom at 360 + 10.
    plane.current.position[0] = 0.0f;
    plane.current.position[1] = 0.0f;
    plane.current.position[2] = 0.0f;
    ASSERT_EQ(plane.WriteVertices(quad), 4u);
    EXPECT_NEAR(quad[0].x, 620.0f, 1e-3f);
    EXPECT_NEAR(quad[3].y, 370.0f, 1e-3f);
    EXPECT_EQ(quad[0].rhw, 1.0f);
}

TEST_F(BillboardVertices, WorldQuadsTurnByTheirModeAboutTheirAxis) {
    BillboardParam param = effect_testing::billboard_param(0xFF0000FFu, 1.0f, 2.0f, 3.0f);
    param.size[0] = 2.0f;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    CPrimitive flat(runtime, param, 5, 0, up, 1.0);
    ASSERT_EQ(flat.WriteVertices(world), 4u);
    // As the screen format but with a plain position (0x002) in place of the one with rhw, which
    // is 4 bytes less.
    EXPECT_EQ(flat.GetFVF(), 0x1C2u);
    EXPECT_EQ(flat.GetStride(), 28u);
    // Mode 0, no rotation: the local quad, moved to the position.
    EXPECT_FLOAT_EQ(world[0].x, -1.0f);
    // Y points up in the world, so left-top is the local corner (-2, 1), which becomes (-1, 3, 3)
    // at the position (1, 2, 3).
    EXPECT_FLOAT_EQ(world[0].y, 3.0f);
    EXPECT_FLOAT_EQ(world[3].x, 3.0f);
    EXPECT_FLOAT_EQ(world[3].y, 1.0f);
    EXPECT_FLOAT_EQ(world[3].z, 3.0f);
    EXPECT_EQ(world[0].diffuse, 0xFF0000FFu);
    EXPECT_EQ(world[0].specular, 0u);
    // Mode 1 onto the Z axis: the quad's Y axis now runs along Z.
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    // The local corner (-2, 1, 0) turns into (-2, 0, 1), and with the position added it is (-1, 2,
    // 4).
    CPrimitive onto(runtime, param, 5, 1, forward, 1.0);
    ASSERT_EQ(onto.WriteVertices(world), 4u);
    EXPECT_NEAR(world[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(world[0].y, 2.0f, 1e-5f);
    EXPECT_NEAR(world[0].z, 4.0f, 1e-5f);
    // Mode 1 onto the Y axis itself: no turn.
    CPrimitive same(runtime, param, 5, 1, up, 1.0);
    // The quad's axis and the target are parallel here, so they define no axis to turn about. The
    // result must still be the plain quad.
    ASSERT_EQ(same.WriteVertices(world), 4u);
    EXPECT_NEAR(world[0].y, 3.0f, 1e-5f);
    // Face-camera: an upright streak turned about Y toward the eye at
    // (0, 0, -10): its face stays in a plane through the Y axis.
    CPrimitive streak(runtime, param, 5, 0, up, 1.0);
    streak.face_camera = 1;
    ASSERT_EQ(streak.WriteVertices(world), 4u);
    EXPECT_NEAR(world[0].y, 3.0f, 1e-5f);
    EXPECT_NEAR(world[2].y, 1.0f, 1e-5f);
    // The top edge from left to right. Its dot product with eye - position, which is (-1, -13) in
    // x and z, must vanish.
    const float dx = world[1].x - world[0].x;
    const float dz = world[1].z - world[0].z;
    // The width runs across the line of sight (perpendicular to eye - position).
    EXPECT_NEAR(dx * (0.0f - 1.0f) + dz * (-10.0f - 3.0f), 0.0f, 1e-3f);
    // Twice the half size of 2: the turn must not stretch the width.
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 4.0f, 1e-4f);
}

TEST_F(BillboardVertices, ATriangleFadesItsVertexAlphaAndRepeatsItsThirdVertex) {
    CTriangle t(runtime, effect_testing::billboard_param(0x80FFFFFFu), 6, 1.0);
    const float corners[3][3] = {{0.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            t.vertices[i][k] = corners[i][k];
        // The third corner gets 0.5, the second 0.25. The current rectangle's left value is added
        // to these, so the second vertex ends at 0.25 + 0.5 = 0.75.
        t.texcoords[i][0] = 0.25f * static_cast<float>(i);
    }
    t.colours[0] = 0xFFFF0000u;
    t.colours[1] = 0x80FF0000u;
    t.colours[2] = 0x00FF0000u;
    t.current.uv[0] = 0.5f;
    ASSERT_EQ(t.WriteVertices(quad), 4u);
    // Alpha 255 x 128 / 255 = 128, then premultiplied in category 6.
    EXPECT_EQ(quad[0].diffuse, 0x80800000u);
    // Alpha 128 × 128 / 255 = 64, and red then becomes 255 × 64 / 255 = 64, both 0x40.
    EXPECT_EQ(quad[1].diffuse, 0x40400000u);
    EXPECT_EQ(quad[2].diffuse, 0x00000000u);
    EXPECT_NEAR(quad[0].x, 640.0f, 1e-3f);
    EXPECT_NEAR(quad[0].y, 360.0f - pixels_per_unit(), 1e-3f);
    EXPECT_EQ(quad[1].u, 0.75f);
    // The repeated vertex makes the second triangle of the strip empty, so a triangle takes up
    // four vertices like a quad and draws nothing extra.
    EXPECT_EQ(quad[3].x, quad[2].x);
    EXPECT_EQ(quad[3].diffuse, quad[2].diffuse);
}
