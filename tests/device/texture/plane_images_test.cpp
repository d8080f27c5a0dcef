// Planes showing textures and surfaces: the quads they get, what they are
// named, and what a failed load leaves.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/plane_fixture.h"
#include "device/texture/d3d_plane.h"
#include "device/texture/d3d_texture.h"
#include "support/image_fixtures.h"

namespace {

using plane_testing::BufferVertices;
using plane_testing::PlaneTest;
using plane_testing::PlaneVertex;
using Lines = std::vector<std::u16string>;

// Gives planes their pictures from files, blank textures and existing textures, and checks the
// quad, name, flags and surfaces that result. The file tests write a 20 x 10 PNG into the test's
// folder and load it. Vertices are read back from the plane's buffer, while pools, formats and the
// number of surfaces are checked in the recorded device calls. The failure tests check that a
// plane is left without a texture or surface and that its flags agree.
class PlaneImages : public PlaneTest {
protected:
    // A 20 x 10 PNG in the test's folder; its path.
    std::u16string PngFile(const std::string& name) {
        const image_testing::Bytes png =
            image_testing::PngBytes(image_testing::Pattern(20, 10), true);
        // Built from iterators because PNG data contains zero bytes, at which a C string would
        // end.
        return dir_.write(name, std::string(png.begin(), png.end())).u16string();
    }
};

TEST_F(PlaneImages, LoadedTextureIsShownByAQuadOfItsUsedSize) {
    const std::u16string path = PngFile("pictures/title.png");
    D3DPlane* plane = NewPlane();
    ASSERT_EQ(plane->LoadTexture(path.c_str(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED), D3D_OK);
    ASSERT_NE(plane->texture, nullptr);
    const D3DTexture& t = *plane->texture;
    EXPECT_EQ(plane->flags & (D3DPlane::kHasTexture | D3DPlane::kHasVertexBuffer),
              D3DPlane::kHasTexture | D3DPlane::kHasVertexBuffer);
    // The name is the file name without its folder.
    EXPECT_EQ(plane->name, std::u16string(u"title.png"));
    EXPECT_EQ(plane->width, 20u);
    EXPECT_EQ(plane->height, 10u);
    EXPECT_EQ(plane->pool, D3DPOOL_MANAGED);
    // 4 vertices of 28 bytes make 112, and 324 is the format with rhw, colour and one texture set.
    // The last 2 is D3DPOOL_SYSTEMMEM: the buffer does not follow the texture into the managed
    // pool.
    ASSERT_EQ(recorder_.Calls("CreateVertexBuffer").back().Text(),
              "CreateVertexBuffer(112, 0, 324, 2)");
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    ASSERT_EQ(v.size(), 4u);
    // The quad starts half a pixel early and runs 20 x 10 from there, to 19.5 and 9.5, so that
    // texels fall on pixel centres.
    EXPECT_EQ(v[0].x, -0.5f);
    EXPECT_EQ(v[0].y, -0.5f);
    EXPECT_EQ(v[3].x, 19.5f);
    EXPECT_EQ(v[3].y, 9.5f);
    EXPECT_EQ(v[0].u, 0.0f);
    // The texture may be larger than the picture, so u ends where the picture does. In a texture
    // 32 wide that would be 20 / 32 = 0.625.
    EXPECT_FLOAT_EQ(v[3].u, 20.0f / static_cast<float>(t.texture_width));
    EXPECT_FLOAT_EQ(v[3].v, 10.0f / static_cast<float>(t.texture_height));
    EXPECT_EQ(v[3].color, 0xFFFFFFFFu);
    EXPECT_EQ(v[3].rhw, 1.0f);
}

TEST_F(PlaneImages, MirroredLoadRunsUFromRightToLeft) {
    const std::u16string path = PngFile("mirror.png");
    D3DPlane* plane = NewPlane();
    ASSERT_EQ(
        plane->LoadTexture(path.c_str(), D3DPlane::kMirrorU, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT),
        D3D_OK);
    EXPECT_NE(plane->flags & D3DPlane::kMirrorU, 0u);
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    // Corner 0 takes the u of the picture's right edge and corner 1 takes 0. Mirroring swaps
    // texture coordinates and needs no transform.
    EXPECT_FLOAT_EQ(v[0].u, 20.0f / static_cast<float>(plane->texture->texture_width));
    EXPECT_EQ(v[1].u, 0.0f);
}

TEST_F(PlaneImages, AMissingFileLeavesNoTextureAndNoBuffer) {
    // Only the path is made; no file is written there.
    const std::u16string path = (dir_.path() / "missing.png").u16string();
    D3DPlane* plane = NewPlane();
    EXPECT_EQ(plane->LoadTexture(path.c_str(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), E_FAIL);
    EXPECT_EQ(plane->texture, nullptr);
    EXPECT_EQ(plane->vertex_buffer, nullptr);
    EXPECT_EQ(plane->flags & (D3DPlane::kHasTexture | D3DPlane::kHasVertexBuffer), 0u);
    const Lines lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, so the load may log others before it.
    EXPECT_EQ(lines.back(), u": E_FAIL \"" + path + u"\"");
}

TEST_F(PlaneTest, BlankTextureQuadCoversTheRequestedSize) {
    D3DPlane* plane = NewPlane();
    ASSERT_EQ(plane->CreateTexture(30, 12, 0, D3DFMT_A8R8G8B8, true), D3D_OK);
    ASSERT_NE(plane->texture, nullptr);
    EXPECT_NE(plane->flags & D3DPlane::kBlankQuad, 0u);
    EXPECT_EQ(plane->width, plane->texture->used_width);
    EXPECT_EQ(plane->pool, D3DPOOL_DEFAULT);
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    // The requested 30 x 12 less the half pixel, whatever size the texture itself was given.
    EXPECT_EQ(v[3].x, 29.5f);
    EXPECT_EQ(v[3].y, 11.5f);
    EXPECT_FLOAT_EQ(v[3].u, 30.0f / static_cast<float>(plane->texture->texture_width));
}

TEST_F(PlaneTest, PlaneFromTextureShowsTheSourceRectangleAndHoldsTheTexture) {
    D3DTexture* texture = nullptr;
    // The output pointer stands between the width, 64, and the height, 32.
    ASSERT_EQ(D3D_CreateTexture(64, &texture, 32, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), D3D_OK);
    recorder_.ClearCalls();
    // Left, top, right, bottom: an area of 32 x 16. The quad has that size but starts at the
    // origin, from -0.5 to 31.5 and 15.5; only the texture coordinates carry the offset, so u
    // starts at 16 over the texture's width.
    const RECT source{16, 8, 48, 24};
    D3DPlane* plane = nullptr;
    ASSERT_EQ(D3D_CreatePlaneFromTexture(texture, &plane, &source), D3D_OK);
    Keep(plane);
    // One reference belongs to this test and one to the plane, so the Release at the end leaves
    // the plane's texture alive.
    EXPECT_EQ(texture->reference_count, 2);
    EXPECT_EQ(recorder_.Calls("CreateVertexBuffer")[0].Text(),
              "CreateVertexBuffer(112, 0, 324, 0)");
    const std::vector<PlaneVertex> v = BufferVertices(*plane);
    EXPECT_EQ(v[0].x, -0.5f);
    EXPECT_EQ(v[3].x, 31.5f);
    EXPECT_EQ(v[3].y, 15.5f);
    EXPECT_FLOAT_EQ(v[0].u, 16.0f / static_cast<float>(texture->texture_width));
    EXPECT_FLOAT_EQ(v[3].v, 24.0f / static_cast<float>(texture->texture_height));
    texture->Release();
}

TEST_F(PlaneImages, DefaultPoolSurfaceGetsAShadowThatTheImageGoesThrough) {
    const std::u16string path = PngFile("board.png");
    D3DPlane* plane = NewPlane();
    ASSERT_EQ(plane->LoadSurface(path.c_str(), D3DFMT_UNKNOWN, D3DPOOL_MANAGED), D3D_OK);
    std::vector<std::string> creations;
    for (const gfx::RecordedCall& c : recorder_.Calls("CreateOffscreenPlainSurface"))
        creations.push_back(c.Text());
    // Managed becomes the default pool, which needs a system-memory shadow.
    ASSERT_EQ(creations.size(), 2u);
    // Argument 3 is the pool. The surface is created first and its shadow second.
    EXPECT_EQ(recorder_.Calls("CreateOffscreenPlainSurface")[0].args[3], D3DPOOL_DEFAULT);
    EXPECT_EQ(recorder_.Calls("CreateOffscreenPlainSurface")[1].args[3], D3DPOOL_SYSTEMMEM);
    // UpdateSurface copies from system memory to the default pool, so one call brings the whole
    // image across.
    EXPECT_EQ(recorder_.Calls("UpdateSurface").size(), 1u);
    EXPECT_NE(plane->shadow_surface, nullptr);
    EXPECT_NE(plane->flags & D3DPlane::kHasSurfaces, 0u);
    EXPECT_EQ(plane->width, 20u);
    EXPECT_EQ(plane->name, std::u16string(u"board.png"));
}

TEST_F(PlaneImages, RefusedSurfaceFormatStepsDown) {
    const std::u16string path = PngFile("step.png");
    // Refuses the first format check only; the second one goes through.
    recorder_.FailCall("CheckDeviceFormat", D3DERR_NOTAVAILABLE, 0, 1);
    D3DPlane* plane = NewPlane();
    ASSERT_EQ(plane->LoadSurface(path.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM), D3D_OK);
    const std::vector<gfx::RecordedCall> checks = recorder_.Calls("CheckDeviceFormat");
    ASSERT_EQ(checks.size(), 2u);
    // After A8R8G8B8 is refused the next format tried is A4R4G4B4, and the one surface made has
    // that format.
    EXPECT_EQ(checks[1].args.back(), D3DFMT_A4R4G4B4);
    const std::vector<gfx::RecordedCall> made = recorder_.Calls("CreateOffscreenPlainSurface");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[2], D3DFMT_A4R4G4B4);
    // A surface in system memory needs no shadow.
    EXPECT_EQ(plane->shadow_surface, nullptr);
}

TEST_F(PlaneImages, UndecodableSurfaceFileReleasesTheSurfaces) {
    const std::u16string path = dir_.write("bad.png", "not an image").u16string();
    D3DPlane* plane = NewPlane();
    // Gives the plane a surface beforehand, so that the failed load has something to let go.
    ASSERT_EQ(plane->CreateSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, u"scratch"), D3D_OK);
    EXPECT_TRUE(FAILED(plane->LoadSurface(path.c_str(), D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM)));
    EXPECT_EQ(plane->surface, nullptr);
    EXPECT_EQ(plane->flags & D3DPlane::kHasSurfaces, 0u);
    const Lines lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(u"\"" + path + u"\""), std::u16string::npos);
}

TEST_F(PlaneImages, CreatedPlaneIsHandedOutEvenWhenItsFileIsMissing) {
    D3DPlane* plane = nullptr;
    const std::u16string path = (dir_.path() / "none.png").u16string();
    EXPECT_EQ(D3D_CreatePlane(path.c_str(), &plane, true, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT),
              E_FAIL);
    // A failure code does not mean there is no plane: the caller gets one without a texture and
    // has to release it.
    ASSERT_NE(Keep(plane), nullptr);
    EXPECT_EQ(plane->texture, nullptr);
}

}  // namespace
