// Pixel tests of textured drawing on the OpenGL back end: the stage
// combiner's operations, samplers, mip levels, cube maps, block-compressed
// textures and re-uploads after a lock, read back from a headless device.

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/gl_device_fixture.h"
#include "device/texture/d3dx_texture.h"
#include "support/image_fixtures.h"
#include "support/pixel_compare.h"

namespace {

using testing_support::NearArgb;

using device_testing::GlDeviceTest;

// The members must stay in the order the vertex format prescribes: position, diffuse colour,
// texture coordinates. Draws pass sizeof(TexVertex) as the stride, so an added member or padding
// would shift what the device reads.
struct TexVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr std::uint32_t kTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Same position as TexVertex but no colour, and a three-part coordinate that serves as a direction
// into a cube map. D3DFVF_TEXCOORDSIZE3(0) is what makes the device read three floats for set 0
// instead of two.
struct CubeVertex {  // D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)
    float x, y, z, rhw;
    float s, t, r;
};

// Fixture for draws that are checked by their pixels. A test usually builds a texture, binds it to
// stage 0, sets the stage operation, clears, draws a quad over the target and compares single
// pixels of what Read returns. Textures handed out belong to the test, which unbinds and then
// releases them.
class TextureGl : public GlDeviceTest {
protected:
    // A managed texture of `w` x `h` from 0xAARRGGBB pixels (rows from the
    // top) in level 0.
    gfx::Texture* Texture(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& px,
                          std::uint32_t levels = 1, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        gfx::Texture* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        // Only this format is filled, because Fill copies four bytes for each pixel. A texture in
        // another format comes back with its pixels unset and `px` ignored.
        if (format == D3DFMT_A8R8G8B8)
            Fill(t, 0, px);
        return t;
    }
    // Overwrites one whole level. `px` must hold at least the level's width times height in
    // pixels, as its size is not checked. Each row is copied on its own because the pitch may be
    // larger than the row's bytes.
    void Fill(gfx::Texture* t, std::uint32_t level, const std::vector<std::uint32_t>& px) {
        D3DSURFACE_DESC d{};
        t->GetLevelDesc(level, &d);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (std::uint32_t y = 0; y < d.Height; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                        px.data() + y * d.Width, d.Width * 4);
        }
        ASSERT_EQ(t->UnlockRect(level), D3D_OK);
    }
    // A quad over the whole 64x48 target showing the whole texture.
    void DrawQuad(D3DCOLOR diffuse, float right = 64, float bottom = 48) {
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad is moved by half a pixel
        // to cover pixels exactly. Pixel x then samples at u = (x + 0.5) / 64, the middle of its
        // share of the texture; without the shift, samples would fall on texel borders. The
        // corners run in strip order: top left, top right, bottom left, bottom right.
        const TexVertex v[4] = {{-0.5f, -0.5f, 0, 1, diffuse, 0, 0},
                                {right - 0.5f, -0.5f, 0, 1, diffuse, 1, 0},
                                {-0.5f, bottom - 0.5f, 0, 1, diffuse, 0, 1},
                                {right - 0.5f, bottom - 0.5f, 0, 1, diffuse, 1, 1}};
        ASSERT_EQ(device_->SetFVF(kTexFvf), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex)), D3D_OK);
    }
    // Resets colour to opaque black and depth to 1, the far end, so a quad at depth 0 is not
    // hidden by an earlier draw.
    void Clear() {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0),
                  D3D_OK);
    }
};

// Four texels in the four quarters of the target.
const std::vector<std::uint32_t> kFour = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// Leaves the stage states at their defaults. Each of the 2x2 texels covers 32x24 pixels, so the
// four samples land in the red, green, blue and white quarters. Multiplying by the grey 0x80
// halves each channel: 0xFF becomes 0x80, and 0 stays 0.
TEST_F(TextureGl, DefaultStagesModulateTheTextureWithTheVertexColour) {
    gfx::Texture* t = Texture(2, 2, kFour);
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    Clear();
    DrawQuad(0xFF808080u);
    const gfx::Image image = Read();
    EXPECT_TRUE(NearArgb(image.At(10, 10), 0xFF800000u, 3));
    EXPECT_TRUE(NearArgb(image.At(50, 10), 0xFF008000u, 3));
    EXPECT_TRUE(NearArgb(image.At(10, 40), 0xFF000080u, 3));
    EXPECT_TRUE(NearArgb(image.At(50, 40), 0xFF808080u, 3));
    device_->SetTexture(0, nullptr);
    t->Release();
}

// The texel is red and the vertex colour dark grey, so the pixel tells which argument was chosen.
// The arguments keep their defaults at first: the first is the texture, and the second is the
// current colour, which in stage 0 is the vertex colour.
TEST_F(TextureGl, SelectArgumentsPickTextureOrDiffuse) {
    gfx::Texture* t = Texture(2, 2, kFour);
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    Clear();
    DrawQuad(0xFF202020u);
    EXPECT_TRUE(NearArgb(Read().At(10, 10), 0xFFFF0000u, 3));
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    DrawQuad(0xFF202020u);
    EXPECT_TRUE(NearArgb(Read().At(10, 10), 0xFF202020u, 3));
    // Complement and alpha replicate apply to the argument.
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    // The complement of red, 0xFF0000, is 0x00FFFF. Alpha has its own operation and is not
    // inverted by a change to the colour argument.
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT),
              D3D_OK);
    DrawQuad(0xFF202020u);
    EXPECT_TRUE(NearArgb(Read().At(10, 10), 0xFF00FFFFu, 3));
    device_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(TextureGl, WithoutATextureTheVertexColourAndAlphaComeThrough) {
    // Default stages read the texture; with none bound the stage passes its
    // input on, so blending sees the vertex alpha.
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    // Blue background under red at alpha 0x80: red comes to about 0x80, and the blue left over is
    // 255 - 128 = 127, or 0x7F. Had the vertex alpha been lost, the quad would be solid red.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1, 0), D3D_OK);
    DrawQuad(0x80FF0000u);
    EXPECT_TRUE(NearArgb(Read().At(30, 30), 0xFF80007Fu, 3));
}

TEST_F(TextureGl, SecondStageModulatesWithTheTextureFactor) {
    gfx::Texture* t = Texture(2, 2, kFour);
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    // Stage 1 is off by default; giving it an operation makes it run on the output of stage 0,
    // which it reads as D3DTA_CURRENT.
    ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF804020u), D3D_OK);
    Clear();
    // The vertex colour is black, so any use of it would turn the result black. White texels then
    // show the factor itself, 0x804020, and red ones keep only its red part, 0x800000.
    DrawQuad(0xFF000000u);
    EXPECT_TRUE(NearArgb(Read().At(50, 40), 0xFF804020u, 3));
    EXPECT_TRUE(NearArgb(Read().At(10, 10), 0xFF800000u, 3));
    device_->SetTexture(0, nullptr);
    t->Release();
}

// Two texels, black and white, are stretched over 64 pixels, so the border lies between columns 31
// and 32. The magnification filter is the one that applies, as the texture is drawn enlarged.
TEST_F(TextureGl, PointAndLinearFiltersDifferBetweenTexels) {
    gfx::Texture* t = Texture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    // With the default wrapping, a linear sample at the left edge would mix in the white texel
    // from the other end. Clamping keeps columns 0 and 63 pure.
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    Clear();
    DrawQuad(0xFFFFFFFFu);
    gfx::Image image = Read();
    EXPECT_TRUE(NearArgb(image.At(31, 20), 0xFF000000u, 3));  // point: a hard edge
    EXPECT_TRUE(NearArgb(image.At(32, 20), 0xFFFFFFFFu, 3));
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    DrawQuad(0xFFFFFFFFu);
    image = Read();
    EXPECT_TRUE(NearArgb(image.At(0, 20), 0xFF000000u, 3));
    EXPECT_TRUE(NearArgb(image.At(63, 20), 0xFFFFFFFFu, 3));
    // Column 32 samples at u = 32.5 / 64, which is about 0.52 of the way from the black texel's
    // centre to the white one's, so a middle grey is due. The wider tolerance leaves room for how
    // finely the filter weighs the two.
    EXPECT_TRUE(NearArgb(image.At(32, 20), 0xFF828282u, 8));  // between the two
    device_->SetTexture(0, nullptr);
    t->Release();
}

// Level 0 is red and level 1 green, so the colour tells which level was read.
TEST_F(TextureGl, MipFilterReadsTheSmallerLevel) {
    gfx::Texture* t = Texture(4, 4, std::vector<std::uint32_t>(16, 0xFFFF0000u), 2);
    Fill(t, 1, std::vector<std::uint32_t>(4, 0xFF00FF00u));
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    Clear();
    // A 2x2 quad shows the 4x4 texture at half size: level 1 with mips on.
    DrawQuad(0xFFFFFFFFu, 2, 2);
    // Mip mapping is off by default, so level 0 is read even at half size.
    EXPECT_TRUE(NearArgb(Read().At(0, 0), 0xFFFF0000u, 3));
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT), D3D_OK);
    DrawQuad(0xFFFFFFFFu, 2, 2);
    EXPECT_TRUE(NearArgb(Read().At(0, 0), 0xFF00FF00u, 3));
    // The largest level allowed is level 1.
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1), D3D_OK);
    // At full size the texture is enlarged, which would normally select level 0. Red here would
    // mean the limit on the largest level was ignored.
    DrawQuad(0xFFFFFFFFu);
    EXPECT_TRUE(NearArgb(Read().At(30, 30), 0xFF00FF00u, 3));
    device_->SetTexture(0, nullptr);
    t->Release();
}

// The first draw makes the back end use the old pixels before they change. The texture is then
// refilled while it stays bound and is not set again, so the second draw must notice the change by
// itself.
TEST_F(TextureGl, ChangedPixelsAreDrawnAfterTheUnlock) {
    gfx::Texture* t = Texture(1, 1, {0xFFFF0000u});
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    Clear();
    DrawQuad(0xFFFFFFFFu);
    EXPECT_TRUE(NearArgb(Read().At(5, 5), 0xFFFF0000u, 3));
    Fill(t, 0, {0xFF0000FFu});
    DrawQuad(0xFFFFFFFFu);
    EXPECT_TRUE(NearArgb(Read().At(5, 5), 0xFF0000FFu, 3));
    device_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(TextureGl, DefaultPoolTexturesShowWhatUpdateTextureCopied) {
    gfx::Texture* staging = Texture(2, 2, {}, 1, D3DFMT_DXT5);
    gfx::Texture* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_DXT5, D3DPOOL_DEFAULT, &target), D3D_OK);
    staging->Release();
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_DXT5, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    // One DXT5 block: alpha 255, colour 0 = pure green, every index 0.
    D3DLOCKED_RECT locked{};
    // A 2x2 level still holds one whole block of 16 bytes. The first two bytes are the alpha end
    // points and the next six the alpha indices; colour 0 follows at byte 8, low byte first. With
    // all indices zero, each texel takes the first alpha and the first colour.
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::uint8_t* b = static_cast<std::uint8_t*>(locked.pBits);
    std::memset(b, 0, 16);
    b[0] = 255;
    b[1] = 255;
    b[8] = 0xE0;  // 0x07E0: green
    b[9] = 0x07;
    staging->UnlockRect(0);
    ASSERT_EQ(device_->UpdateTexture(staging, target), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, target), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    Clear();
    DrawQuad(0xFFFFFFFFu);
    EXPECT_TRUE(NearArgb(Read().At(20, 20), 0xFF00FF00u, 3));
    // A colour fill of a default-pool level shows at the next draw.
    gfx::Texture* plain = nullptr;
    // Magenta has only full and empty channels, so R5G6B5 holds it without loss and the usual
    // tolerance is enough.
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &plain), D3D_OK);
    gfx::Surface* level = nullptr;
    ASSERT_EQ(plain->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device_->ColorFill(level, nullptr, 0xFFFF00FFu), D3D_OK);
    level->Release();
    ASSERT_EQ(device_->SetTexture(0, plain), D3D_OK);
    DrawQuad(0xFFFFFFFFu);
    EXPECT_TRUE(NearArgb(Read().At(20, 20), 0xFFFF00FFu, 3));
    device_->SetTexture(0, nullptr);
    plain->Release();
    staging->Release();
    target->Release();
}

// Each face has one colour throughout, so the test checks which face a direction selects and not
// how a face is oriented.
TEST_F(TextureGl, CubeMapsAreSampledByDirection) {
    gfx::CubeTexture* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    // In the order of the face numbers: +X, -X, +Y, -Y, +Z, -Z. The directions below follow the
    // same order, so one index serves both tables.
    const D3DCOLOR colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu};
    for (std::uint32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0),
                  D3D_OK);
        for (int row = 0; row < 2; ++row) {
            auto* px = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                        row * locked.Pitch);
            px[0] = px[1] = colours[face];
        }
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    ASSERT_EQ(device_->SetTexture(0, cube), D3D_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)), D3D_OK);
    const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (std::uint32_t face = 0; face < 6; ++face) {
        const float* d = dirs[face];
        // All four corners carry the same direction, so interpolation changes nothing and the
        // whole target shows a single face.
        const CubeVertex v[4] = {{-0.5f, -0.5f, 0, 1, d[0], d[1], d[2]},
                                 {63.5f, -0.5f, 0, 1, d[0], d[1], d[2]},
                                 {-0.5f, 47.5f, 0, 1, d[0], d[1], d[2]},
                                 {63.5f, 47.5f, 0, 1, d[0], d[1], d[2]}};
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CubeVertex)), D3D_OK);
        EXPECT_TRUE(NearArgb(Read().At(30, 20), colours[face], 3)) << "face " << face;
    }
    device_->SetTexture(0, nullptr);
    cube->Release();
}

// The picture is 64x48, the size of the target, so each texel falls on exactly one pixel and the
// whole image can be compared.
TEST_F(TextureGl, FileTexturesDrawTexelForTexel) {
    struct Case {
        const char* what;
        image_testing::Bytes file;
        int tolerance;
    };
    const platform::image picture = image_testing::Pattern(64, 48);
    // The first three formats store these colours without loss and must match exactly. DXT1 keeps
    // only a few colours for each 4x4 block, hence its tolerance of 24 a channel.
    const Case cases[] = {
        {"png", image_testing::PngBytes(picture, false), 0},
        {"bmp", image_testing::BmpBytes(picture, 24), 0},
        {"tga rle", image_testing::TgaBytes(picture, 24, true), 0},
        {"dds dxt1", image_testing::DdsBytes({picture}, image_testing::DdsKind::dxt1), 24},
    };
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    for (const Case& c : cases) {
        gfx::Texture* t = nullptr;
        ASSERT_EQ(
            D3DXCreateTextureFromFileInMemoryEx(
                device_, c.file.data(), static_cast<std::uint32_t>(c.file.size()), 0, 0, 1, 0,
                D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, &t),
            D3D_OK)
            << c.what;
        ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
        Clear();
        DrawQuad(0xFFFFFFFFu);
        const gfx::Image image = Read();
        // Counts the differing pixels and checks once, so that a broken format gives one message
        // and not up to 3072.
        int mismatches = 0;
        for (std::uint32_t y = 0; y < 48; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                // Alpha is forced to opaque in the expected value, so only the picture's colours
                // are compared with the target.
                if (!NearArgb(image.At(x, y), picture.at(x, y) | 0xFF000000u, c.tolerance))
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << c.what;
        device_->SetTexture(0, nullptr);
        t->Release();
    }
}

TEST_F(TextureGl, TexturesOfTheSystemPoolAreNotDrawable) {
    gfx::Texture* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t), D3D_OK);
    // The refusal leaves nothing bound, so the texture can be released without clearing the stage.
    EXPECT_EQ(device_->SetTexture(0, t), D3DERR_INVALIDCALL);
    t->Release();
}

// A bound stage holds a reference of its own, so the caller may release a texture right after
// setting it and still draw with it.
TEST_F(TextureGl, TexturesReleasedWhileBoundStayUntilUnbound) {
    gfx::Texture* t = Texture(1, 1, {0xFF00FF00u});
    ASSERT_EQ(device_->SetTexture(0, t), D3D_OK);
    t->Release();  // the stage still holds it
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    Clear();
    DrawQuad(0xFFFFFFFFu);
    EXPECT_TRUE(NearArgb(Read().At(5, 5), 0xFF00FF00u, 3));
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);  // now it goes
    Clear();
    // The stage is still told to select the texture, but none is bound. The vertex colour must
    // come through, which also shows that the released texture is no longer sampled.
    DrawQuad(0xFF123456u);
    EXPECT_TRUE(NearArgb(Read().At(5, 5), 0xFF123456u, 3));
}

}  // namespace
