// Textures: blank creation, loading images into level 0 (now or queued), cube
// textures, the reset protocol's save and restore, and the screen quads they
// draw.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3dx_texture.h"
#include "device/texture_fixture.h"

namespace texture_load_test {

namespace {

using device_testing::TextureTest;
using image_testing::Bytes;

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Pixel (x, y) of level 0 of a texture, through Save's system-memory copy.
std::uint32_t SavedPixel(D3DTexture* t, std::uint32_t x, std::uint32_t y) {
    EXPECT_EQ(t->Save(), D3D_OK);
    auto* saved = static_cast<gfx::Texture*>(t->saved.get());
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(saved->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch counts bytes, so the row step is made on a byte pointer before the cast; x then counts
    // 32-bit pixels, which fits only formats of four bytes per pixel.
    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    saved->UnlockRect(0);
    return px;
}

class TextureLoad : public TextureTest {
protected:
    // The caller owns the returned texture and must Release it, or the fixture's TearDown finds it
    // in D3D_TextureSet and fails the test.
    D3DTexture* Blank(std::uint32_t w, std::uint32_t h, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        D3DTexture* t = nullptr;
        EXPECT_EQ(D3D_CreateTexture(w, &t, h, 0, format, D3DPOOL_DEFAULT), D3D_OK);
        return t;
    }
};

TEST_F(TextureLoad, BlankTexturesTakeTheBackBufferFormatAndTheDefaultPool) {
    D3DTexture* t = nullptr;
    // Both requests are replaced: the unknown format becomes the back buffer's X8R8G8B8 and the
    // managed pool becomes the default one.
    ASSERT_EQ(D3D_CreateTexture(16, &t, 8, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(t->flags, D3DTexture::kBlank);
    EXPECT_EQ(t->format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(t->pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(t->texture_width, 16u);
    EXPECT_EQ(t->used_width, 16u);
    EXPECT_EQ(t->image_height, 8u);
    EXPECT_TRUE(t->key.empty());
    EXPECT_EQ(recorder_.Calls("CreateTexture").back().Text(), "CreateTexture(16, 8, 1, 0, 22, 0)");
    t->Release();

    recorder_.FailCall("CreateTexture", D3DERR_INVALIDCALL);
    // The pointer starts as a non-null junk value, so the null check below proves that the failing
    // call itself writes null.
    D3DTexture* failed = reinterpret_cast<D3DTexture*>(1);
    EXPECT_EQ(D3D_CreateTexture(16, &failed, 8, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(failed, nullptr);
    EXPECT_TRUE(HasLine(Lines(), "D3DTexture::Create: D3DERR_INVALIDCALL"));
}

TEST_F(TextureLoad, WithoutADeviceNothingIsMade) {
    delete g_D3DApplication;
    D3DTexture* t = reinterpret_cast<D3DTexture*>(1);
    EXPECT_EQ(D3D_CreateTexture(4, &t, 4, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), E_FAIL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(D3D_LoadTexture(u"x.png", &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), E_FAIL);
}

TEST_F(TextureLoad, LoadFileAtWritesTheImageAtItsPlace) {
    D3DTexture* t = Blank(8, 8);
    // A 24-bit BMP has no alpha channel, so the FF alpha read back below is filled in by the load.
    const std::u16string path = WriteFile(
        "bmp/dot.bmp", image_testing::BmpBytes(image_testing::Solid(2, 2, 0xFFFF0000u), 24));
    ASSERT_EQ(t->LoadFileAt(path.c_str(), 3, 4), D3D_OK);
    EXPECT_EQ(SavedPixel(t, 3, 4), 0xFFFF0000u);
    EXPECT_EQ(SavedPixel(t, 4, 5), 0xFFFF0000u);
    EXPECT_EQ(SavedPixel(t, 5, 4), 0u);
    EXPECT_EQ(SavedPixel(t, 3, 3), 0u);
    EXPECT_EQ(t->LoadFileAt((tree_.Program() + u"bmp\\none.bmp").c_str(), 0, 0), E_FAIL);
    t->Release();
}

// A paste that reaches over the edges writes only what lies inside.
TEST_F(TextureLoad, LoadFileAtClipsToTheTexture) {
    const std::u16string path = WriteFile(
        "bmp/square.bmp", image_testing::BmpBytes(image_testing::Solid(3, 3, 0xFF00FF00u), 24));
    struct Case {
        std::int32_t x, y;
        // S_FALSE says that nothing of the image lay inside. It still passes SUCCEEDED, so a
        // caller that cares has to compare the value.
        HRESULT result;
        std::uint32_t inside_x, inside_y;  // a pixel the paste covers (0xFF: none)
    };
    // The image is 3 by 3 on an 8 by 8 texture. At (-2, -2) only pixel (0, 0) is left; at (6, 7)
    // columns 6 and 7 of row 7 are left. At x = -3 it ends just before column 0, and at x = 8 it
    // starts just past the last one. At 0x7FFFFFFF adding the width of 3 no longer fits in 32
    // signed bits, so the clipping must not let the sum wrap.
    const Case cases[] = {
        {-2, -2, D3D_OK, 0, 0},
        {6, 7, D3D_OK, 7, 7},
        {-3, 0, S_FALSE, 0xFF, 0xFF},
        {8, 0, S_FALSE, 0xFF, 0xFF},
        {0x7FFFFFFF, 0x7FFFFFFF, S_FALSE, 0xFF, 0xFF},
        {-0x7FFFFFFF - 1, 2, S_FALSE, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        D3DTexture* t = Blank(8, 8);
        EXPECT_EQ(t->LoadFileAt(path.c_str(), c.x, c.y), c.result) << c.x << "," << c.y;
        if (c.inside_x != 0xFF) {
            EXPECT_EQ(SavedPixel(t, c.inside_x, c.inside_y), 0xFF00FF00u);
        }
        EXPECT_EQ(SavedPixel(t, 4, 4), 0u);
        t->Release();
    }
}

TEST_F(TextureLoad, AnimationPagesAreDecodedAheadAndPastedAtTheirPlace) {
    D3DTexture* t = Blank(8, 8);
    const std::u16string red = WriteFile(
        "bmp/red.bmp", image_testing::BmpBytes(image_testing::Solid(2, 2, 0xFFFF0000u), 24));
    const std::u16string bad = WriteFile("bmp/bad.png", Bytes{'n', 'o', 't', ' ', 'a'});
    ASSERT_EQ(t->DecodeAnimationPage(red.c_str(), 6, 1), S_OK);
    // Bytes that do not decode are kept; showing the page fails then.
    EXPECT_EQ(t->DecodeAnimationPage(bad.c_str(), 0, 0), S_FALSE);
    EXPECT_EQ(t->DecodeAnimationPage((tree_.Program() + u"bmp\\none.bmp").c_str(), 0, 0), E_FAIL);
    // The missing file adds no entry, while the undecodable one does: red is page 0, bad is page
    // 1, and index 2 is the first one out of range.
    ASSERT_EQ(t->animation_pages.size(), 2u);
    EXPECT_EQ(t->animation_pages[0].x, 6);
    EXPECT_EQ(t->animation_pages[0].width, 2u);
    EXPECT_EQ(SavedPixel(t, 6, 1), 0u);  // not shown yet
    // Drops the copy made by the read above, so the next check cannot be answered from pixels
    // saved before the paste.
    t->saved.reset();
    ASSERT_EQ(t->ApplyAnimationPage(0), D3D_OK);
    EXPECT_EQ(SavedPixel(t, 7, 2), 0xFFFF0000u);
    t->saved.reset();
    EXPECT_FALSE(SUCCEEDED(t->ApplyAnimationPage(1)));
    EXPECT_EQ(t->ApplyAnimationPage(2), E_INVALIDARG);
    t->Release();
}

TEST_F(TextureLoad, QueuedImagesWaitWithTheirRectangleForALaterLoad) {
    D3DTexture* t = Blank(8, 8);
    const std::u16string path = WriteFile(
        "bmp/layer.tga", image_testing::TgaBytes(image_testing::Solid(3, 2, 0x8000FF00u), 32));
    ASSERT_EQ(t->QueueFileAt(path.c_str(), 5, 6), S_OK);
    ASSERT_EQ(t->pending_images.size(), 1u);
    // The reference points into pending_images, so it is used up before QueueFileAt runs again,
    // since a new entry could move the old ones.
    const D3DPendingImage& pending = t->pending_images[0];
    // Right and bottom are exclusive: 5 + 3 = 8 and 6 + 2 = 8 for the 3 by 2 image.
    EXPECT_EQ(pending.destination.left, 5);
    EXPECT_EQ(pending.destination.top, 6);
    EXPECT_EQ(pending.destination.right, 8);
    EXPECT_EQ(pending.destination.bottom, 8);
    EXPECT_EQ(SavedPixel(t, 5, 6), 0u);  // not loaded yet
    ASSERT_EQ(t->Load(pending.bytes.data, pending.size, &pending.destination), D3D_OK);
    EXPECT_EQ(SavedPixel(t, 7, 7), 0x8000FF00u);
    EXPECT_EQ(t->QueueFileAt((tree_.Program() + u"bmp\\none.tga").c_str(), 0, 0), E_FAIL);
    t->Release();  // releases the queued bytes too
}

TEST_F(TextureLoad, RestoreCopiesTheSavedLevelBackOrFillsBlack) {
    D3DTexture* t = Blank(4, 4);
    // A colour other than black tells a copied-back level from the black fill that Restore uses
    // when nothing was saved.
    ASSERT_EQ(t->ColorFill(nullptr, 0xFF336699u), D3D_OK);
    ASSERT_EQ(t->Save(), D3D_OK);
    // The reset lets go of default-pool textures.
    t->texture->Release();
    t->texture = nullptr;
    ASSERT_EQ(t->Restore(), D3D_OK);
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(SavedPixel(t, 2, 2), 0xFF336699u);

    D3DTexture* unsaved = Blank(4, 4);
    unsaved->texture->Release();
    unsaved->texture = nullptr;
    recorder_.ClearCalls();
    ASSERT_EQ(unsaved->Restore(), D3D_OK);
    const auto fills = recorder_.Calls("ColorFill");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].Text(), "ColorFill(1, 0, 0, 4, 4, 4278190080)");
    EXPECT_EQ(SavedPixel(unsaved, 1, 1), 0xFF000000u);
    t->Release();
    unsaved->Release();
}

TEST_F(TextureLoad, SaveAndRestoreFailuresNameTheTexture) {
    D3DTexture* t = Blank(4, 4);
    // The failure stays set, so it meets both creations: the system-memory copy in Save and the
    // new device texture in Restore.
    recorder_.FailCall("CreateTexture", E_OUTOFMEMORY);
    EXPECT_EQ(t->Save(), E_OUTOFMEMORY);
    EXPECT_TRUE(HasLine(Lines(), ": E_OUTOFMEMORY \"no name\""));
    t->SetName(u"menu");
    t->texture->Release();
    t->texture = nullptr;
    EXPECT_EQ(t->Restore(), E_OUTOFMEMORY);
    EXPECT_TRUE(HasLine(Lines(), ": E_OUTOFMEMORY \"menu\""));
    t->Release();
}

TEST_F(TextureLoad, ColorFillClampsItsRectangleToTheTexture) {
    D3DTexture* t = Blank(16, 8);
    recorder_.ClearCalls();
    const RECT r = {-3, 0, 100, 5};
    ASSERT_EQ(t->ColorFill(&r, 0xFF000000u), D3D_OK);
    EXPECT_EQ(recorder_.Calls("ColorFill").at(0).Text(), "ColorFill(1, 0, 0, 16, 5, 4278190080)");
    t->Release();
}

TEST_F(TextureLoad, CubeTexturesComeFromCubeFiles) {
    std::vector<platform::image> faces;
    for (std::uint32_t f = 0; f < 6; ++f)
        faces.push_back(image_testing::Solid(8, 8, 0xFF000000u | (f * 40)));
    const std::u16string path =
        WriteFile("bmp/sky.dds", image_testing::DdsBytes(faces, image_testing::DdsKind::dxt1));
    D3DTexture* cube = nullptr;
    ASSERT_EQ(D3D_LoadCubeTexture(path.c_str(), &cube), S_OK);
    ASSERT_NE(cube->texture, nullptr);
    EXPECT_EQ(cube->texture->GetType(), D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cube->flags & D3DTexture::kCube, D3DTexture::kCube);
    EXPECT_EQ(cube->format, D3DFMT_DXT1);
    EXPECT_EQ(cube->texture_width, 8u);
    EXPECT_EQ(cube->texture2d(), nullptr);
    // Loading the same path again gives the same object with one more reference, so each
    // successful load needs its own Release.
    D3DTexture* again = nullptr;
    ASSERT_EQ(D3D_LoadCubeTexture(path.c_str(), &again), S_OK);
    EXPECT_EQ(again, cube);
    again->Release();
    cube->Release();

    // A plain image is no cube: registered, without a device texture.
    const std::u16string flat = WriteFile(
        "bmp/flat.dds", image_testing::DdsBytes({faces[0]}, image_testing::DdsKind::dxt1));
    D3DTexture* t = nullptr;
    // The call returns S_OK although no cube could be made. The caller learns of it from the null
    // texture member and the log line, and still has to release the object.
    ASSERT_EQ(D3D_LoadCubeTexture(flat.c_str(), &t), S_OK);
    EXPECT_EQ(t->texture, nullptr);
    EXPECT_TRUE(HasLine(Lines(), "D3DTexture::CreateCubeTex(memory): D3DXERR_INVALIDDATA"));
    t->Release();
}

TEST_F(TextureLoad, TexturesFromMemoryAreNotRegistered) {
    const Bytes png = image_testing::PngBytes(image_testing::Pattern(4, 2), true);
    D3DTexture* t = nullptr;
    ASSERT_EQ(D3D_CreateTextureFromMemory(png.data(), static_cast<std::uint32_t>(png.size()), &t,
                                          D3DFMT_UNKNOWN),
              D3D_OK);
    EXPECT_TRUE(t->key.empty());
    EXPECT_EQ(t->pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(t->image_width, 4u);
    t->Release();
    const Bytes junk(10, 1);
    EXPECT_EQ(D3D_CreateTextureFromMemory(junk.data(), 10, &t, D3DFMT_UNKNOWN),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(HasLine(Lines(), ": D3DXERR_INVALIDDATA \"(NILL)\""));
}

class TextureDraw : public TextureLoad {};

TEST_F(TextureDraw, QuadsAreFourPreTransformedVerticesInStripOrder) {
    D3DTexture* t = Blank(16, 8);
    recorder_.ClearCalls();
    // The global depth becomes the z of all four vertices. It is put back to 0 right after the
    // draw so that later tests do not inherit it.
    D3D_Depth2D = 0.25f;
    // The destination is left, top, right, bottom in pixels, and each edge goes out half a pixel
    // lower, 10 as 9.5, because Direct3D 9 puts pixel centres on whole coordinates. The source is
    // in texels and is divided by the texture's size: 4 / 16 and 2 / 8 give 0.25, 12 / 16 and 6 /
    // 8 give 0.75.
    const float destination[4] = {10, 20, 26, 28};
    const float source[4] = {4, 2, 12, 6};
    ASSERT_EQ(t->DrawRectF(destination, source, 0x80FFFFFFu, 0.0f), D3D_OK);
    D3D_Depth2D = 0.0f;
    EXPECT_EQ(CallNames(),
              (std::vector<std::string>{"SetTexture", "SetTexture", "SetFVF", "DrawPrimitiveUP"}));
    const gfx::RecordedCall draw = recorder_.Calls("DrawPrimitiveUP").at(0);
    // 5 is D3DPT_TRIANGLESTRIP, 2 the triangle count and 28 the vertex size in bytes: 16 for x, y,
    // z and rhw, 4 for the colour, 8 for u and v.
    EXPECT_EQ(draw.Text(), "DrawPrimitiveUP(5, 2, 28)");
    // 0x144 is D3DFVF_XYZRHW (0x004), D3DFVF_DIFFUSE (0x040) and D3DFVF_TEX1 (0x100); it must
    // agree with the 28-byte layout, or the device misreads the vertices.
    EXPECT_EQ(draw.fvf, 0x144u);
    // The strip runs top left, top right, bottom left, bottom right, so its two triangles share
    // the diagonal between the second and third corner.
    const struct {
        float x, y, u, v;
    } want[4] = {{9.5f, 19.5f, 0.25f, 0.25f},
                 {25.5f, 19.5f, 0.75f, 0.25f},
                 {9.5f, 27.5f, 0.25f, 0.75f},
                 {25.5f, 27.5f, 0.75f, 0.75f}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const gfx::VertexFields v = draw.Vertex(i);
        EXPECT_FLOAT_EQ(v.x, want[i].x) << i;
        EXPECT_FLOAT_EQ(v.y, want[i].y) << i;
        EXPECT_FLOAT_EQ(v.z, 0.25f);
        EXPECT_FLOAT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.diffuse, 0x80FFFFFFu);
        EXPECT_FLOAT_EQ(v.u, want[i].u) << i;
        EXPECT_FLOAT_EQ(v.v, want[i].v) << i;
    }
    t->Release();
}

TEST_F(TextureDraw, AnAngleTurnsTheQuadAboutItsCentre) {
    recorder_.ClearCalls();
    const float destination[4] = {0, 0, 10, 10};
    ASSERT_EQ(D3DTexture::DrawRectF(nullptr, destination, nullptr, 0xFFFFFFFFu,
                                    std::numbers::pi_v<float> / 2),
              D3D_OK);
    const gfx::RecordedCall draw = recorder_.Calls("DrawPrimitiveUP").at(0);
    // The corners (-0.5, -0.5) and (9.5, 9.5) turn a quarter about (5, 5).
    EXPECT_NEAR(draw.Vertex(0).x, 10.5f, 1e-4);
    // Seen from (5, 5) the first corner lies at (-5.5, -5.5). A quarter turn takes (x, y) to (-y,
    // x), so it moves to (5.5, -5.5), which is the point (10.5, -0.5). The centre is that of the
    // destination before the half-pixel shift.
    EXPECT_NEAR(draw.Vertex(0).y, -0.5f, 1e-4);
    EXPECT_NEAR(draw.Vertex(3).x, 0.5f, 1e-4);
    EXPECT_NEAR(draw.Vertex(3).y, 9.5f, 1e-4);
    // Without a texture the whole texture's coordinates go out, untextured.
    EXPECT_FLOAT_EQ(draw.Vertex(3).u, 1.0f);
    EXPECT_EQ(recorder_.Calls("SetTexture").at(0).Text(), "SetTexture(0, 0)");
}

TEST_F(TextureDraw, DrawRectShowsTheUsedAreaByDefault) {
    const std::u16string path =
        WriteFile("bmp/part.png", image_testing::PngBytes(image_testing::Pattern(6, 3), true));
    D3DTexture* t = nullptr;
    ASSERT_EQ(D3D_LoadTexture(path.c_str(), &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), S_OK);
    recorder_.ClearCalls();
    ASSERT_EQ(t->DrawRect({0, 0, 6, 3}, nullptr, 0xFFFFFFFFu, 0.0f), D3D_OK);
    const gfx::RecordedCall draw = recorder_.Calls("DrawPrimitiveUP").at(0);
    // The 6 by 3 image fills its texture, so the used area ends at 1.0 both ways. In a texture
    // rounded up to 8 by 4 it would end at 0.75.
    EXPECT_FLOAT_EQ(draw.Vertex(3).u, 1.0f);
    EXPECT_FLOAT_EQ(draw.Vertex(3).v, 1.0f);
    t->Release();
}

TEST_F(TextureDraw, FailedDrawsAreLoggedWithTheTexturesName) {
    D3DTexture* t = Blank(4, 4);
    t->SetName(u"glyphs");
    recorder_.FailCall("DrawPrimitiveUP", D3DERR_INVALIDCALL);
    const float destination[4] = {0, 0, 4, 4};
    EXPECT_EQ(t->DrawRectF(destination, nullptr, 0xFFFFFFFFu, 0.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DTexture::DrawRectF(nullptr, destination, nullptr, 0xFFFFFFFFu, 0.0f),
              D3DERR_INVALIDCALL);
    const auto lines = Lines();
    EXPECT_TRUE(HasLine(lines, ": D3DERR_INVALIDCALL \"glyphs\""));
    EXPECT_TRUE(HasLine(lines, ": D3DERR_INVALIDCALL \"no name\""));
    // Clearing the first failure lets the draw call itself succeed again, so the error returned
    // next can come only from SetTexture.
    recorder_.ClearFailures();
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_EQ(t->DrawRectF(destination, nullptr, 0xFFFFFFFFu, 0.0f), D3DERR_INVALIDCALL);
    EXPECT_TRUE(HasLine(Lines(), "D3D_SetTexture: D3DERR_INVALIDCALL"));
    t->Release();
}

}  // namespace

}  // namespace texture_load_test
