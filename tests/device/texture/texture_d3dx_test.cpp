// The image loaders behind the textures: sizes, filters, mip levels, colour
// keys, block copies and surface loads into any pool, on the recording back
// end (whose textures keep their pixels).

#include <gtest/gtest.h>

#include <span>

#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/recording_device.h"
#include "device/texture/d3dx_texture.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

using image_testing::Bytes;

// Runs the D3DX loaders against a recording device, so tests can check both the calls made and the
// resulting pixels.
class TextureLoader : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside the helper only leaves the helper. This wrapper ends SetUp as
        // well, so no test body runs with a null device.
        ASSERT_NO_FATAL_FAILURE(
            device_testing::MakeRecordingDevice(recorder_, 32, 32, &d3d_, &device_));
    }
    void TearDown() override { device_testing::ReleaseRecordingDevice(d3d_, device_); }

    // Returns a texture that the caller must release. A width and height of 0 take the size from
    // the file, and 0 levels make the full mip chain. A key of 0 means no colour key.
    gfx::Texture* FromFile(const Bytes& file, std::uint32_t w, std::uint32_t h,
                           std::uint32_t levels, D3DFORMAT format, std::uint32_t filter,
                           D3DCOLOR key = 0, D3DPOOL pool = D3DPOOL_MANAGED) {
        gfx::Texture* t = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                      device_, file.data(), static_cast<std::uint32_t>(file.size()), w, h, levels,
                      0, format, pool, filter, D3DX_DEFAULT, key, nullptr, &t),
                  D3D_OK);
        return t;
    }
    // Level `level` as ARGB words, rows from the top (A8R8G8B8 textures).
    static std::vector<std::uint32_t> Pixels(gfx::Texture* t, std::uint32_t level) {
        D3DSURFACE_DESC d{};
        t->GetLevelDesc(level, &d);
        D3DLOCKED_RECT locked{};
        // The read-only lock suits the managed textures that the callers pass; each lock is paired
        // with the unlock below.
        EXPECT_EQ(t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<std::uint32_t> out;
        for (std::uint32_t y = 0; y < d.Height; ++y) {
            // Pitch counts bytes and may exceed Width * 4, so the step to row y is made on a byte
            // pointer before the cast to words. Only Width words are then copied, which leaves out
            // any padding.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            out.insert(out.end(), row, row + d.Width);
        }
        t->UnlockRect(level);
        return out;
    }

    // Declared as a member so that it outlives the device, which TearDown releases while the
    // recorder still exists.
    gfx::RecordingBackend recorder_;
    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
};

TEST_F(TextureLoader, WithoutFilteringTheImageSitsTopLeftAndTheRestIsTransparent) {
    const Bytes png = image_testing::PngBytes(image_testing::Solid(2, 2, 0xFF112233u), true);
    gfx::Texture* t = FromFile(png, 3, 3, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE);
    const auto px = Pixels(t, 0);
    // The 2x2 image fills the first two pixels of the first two rows. The third column and the
    // third row stay 0, which is transparent black.
    EXPECT_EQ(px, (std::vector<std::uint32_t>{0xFF112233u, 0xFF112233u, 0, 0xFF112233u, 0xFF112233u,
                                              0, 0, 0, 0}));
    t->Release();
    // A smaller texture cuts the image.
    const platform::image pattern = image_testing::Pattern(4, 4);
    t = FromFile(image_testing::PngBytes(pattern, true), 2, 2, 1, D3DFMT_A8R8G8B8,
                 D3DX_FILTER_NONE);
    // The four pixels are the top left corner of the 4x4 pattern, unscaled; filtering would have
    // mixed in their neighbours.
    EXPECT_EQ(Pixels(t, 0), (std::vector<std::uint32_t>{pattern.at(0, 0), pattern.at(1, 0),
                                                        pattern.at(0, 1), pattern.at(1, 1)}));
    t->Release();
}

TEST_F(TextureLoader, LinearFilteringScalesAndMipLevelsAverage) {
    platform::image checker;
    checker.width = 2;
    checker.height = 2;
    checker.argb = {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u};
    // With all sizes 0 the 2x2 file gives a 2x2 level and a 1x1 level.
    gfx::Texture* t = FromFile(image_testing::PngBytes(checker, true), 0, 0, 0, D3DFMT_A8R8G8B8,
                               D3DX_FILTER_LINEAR);
    ASSERT_EQ(t->GetLevelCount(), 2u);
    EXPECT_EQ(Pixels(t, 0), std::vector<std::uint32_t>(checker.argb.begin(), checker.argb.end()));
    // Two black and two white pixels average to 510 / 4 = 127.5 in each colour channel, rounded up
    // to 128, or 0x80. Alpha is 255 in all four and stays so.
    EXPECT_EQ(Pixels(t, 1), std::vector<std::uint32_t>{0xFF808080u});
    t->Release();
    t = FromFile(image_testing::PngBytes(image_testing::Solid(8, 8, 0xFF204080u), true), 4, 4, 1,
                 D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR);
    // Scaling a single colour from 8x8 down to 4x4 must return that colour in all 16 pixels, with
    // no drift from rounding or from the edges.
    EXPECT_EQ(Pixels(t, 0), std::vector<std::uint32_t>(16, 0xFF204080u));
    t->Release();
}

TEST_F(TextureLoader, AColourKeyTurnsItsPixelsTransparentBlack) {
    // The left pixel equals the key, alpha included, and loses its colour as well as its alpha.
    // The green one does not match and stays as it was.
    platform::image p = image_testing::Solid(2, 1, 0xFFFF00FFu);
    p.argb[1] = 0xFF00FF00u;
    gfx::Texture* t = FromFile(image_testing::PngBytes(p, true), 0, 0, 1, D3DFMT_A8R8G8B8,
                               D3DX_FILTER_NONE, 0xFFFF00FFu);
    EXPECT_EQ(Pixels(t, 0), (std::vector<std::uint32_t>{0u, 0xFF00FF00u}));
    t->Release();
}

TEST_F(TextureLoader, CompressedFilesOfTheSameFormatAreCopiedBlockForBlock) {
    Bytes dds =
        image_testing::DdsBytes({image_testing::Pattern(8, 8)}, image_testing::DdsKind::dxt1, 2);
    // A block no encoder of ours would make from its pixels: red and blue
    // ends, every pixel on the two-thirds mix.
    const std::uint8_t odd_block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    // A DDS file starts with a 4-byte mark and a 124-byte header, so offset 128 is the first block
    // of level 0. A loader that decoded and encoded again would change this block and fail the
    // comparison below.
    std::copy(std::begin(odd_block), std::end(odd_block), dds.begin() + 128);
    gfx::Texture* t = FromFile(dds, 0, 0, 2, D3DFMT_UNKNOWN, D3DX_FILTER_NONE);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, D3DFMT_DXT1);
    // Level 0 is 8x8, four blocks of 8 bytes; level 1 is 4x4, a single block.
    for (std::uint32_t level = 0; level < 2; ++level) {
        std::span<const std::uint8_t> stored;
        ASSERT_TRUE(platform::dds_compressed_level(dds, 0, level, &stored, nullptr));
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
        // Compares the whole level in one run, which relies on block rows lying directly after one
        // another in the locked memory: 16 bytes for each row of level 0.
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), bytes)) << "level " << level;
        t->UnlockRect(level);
    }
    t->Release();
}

TEST_F(TextureLoader, DefaultPoolTexturesAreFilledThroughASystemMemoryTwin) {
    const Bytes png = image_testing::PngBytes(image_testing::Pattern(4, 4), true);
    // Drops the calls made while the device was set up, so the lists below hold only what this
    // load did.
    recorder_.ClearCalls();
    gfx::Texture* t = FromFile(png, 0, 0, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, 0, D3DPOOL_DEFAULT);
    const auto creations = recorder_.Calls("CreateTexture");
    ASSERT_EQ(creations.size(), 2u);
    // The last two arguments are the format and the pool: 21 is A8R8G8B8, pool 0 is the default
    // pool and pool 2 is system memory. The target is made first, then the twin that takes the
    // pixels, and one UpdateTexture carries them across.
    EXPECT_EQ(creations[0].Text(), "CreateTexture(4, 4, 1, 0, 21, 0)");
    EXPECT_EQ(creations[1].Text(), "CreateTexture(4, 4, 1, 0, 21, 2)");
    EXPECT_EQ(recorder_.Calls("UpdateTexture").size(), 1u);
    t->Release();
}

TEST_F(TextureLoader, SurfaceLoadsKeepThePixelsOutsideTheirRectangle) {
    for (const D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_SYSTEMMEM}) {
        // DXT5 stores 4x4 blocks, so it shows whether a partial load leaves neighbouring blocks
        // alone.
        for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_DXT5}) {
            gfx::Surface* s = nullptr;
            ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, format, pool, &s), D3D_OK);
            // Pure blue here and pure red below survive DXT5 compression exactly, so the checks
            // can compare for equality in both formats.
            const Bytes all =
                image_testing::PngBytes(image_testing::Solid(8, 8, 0xFF0000FFu), true);
            ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, all.data(),
                                                      static_cast<std::uint32_t>(all.size()),
                                                      nullptr, D3DX_FILTER_NONE, 0, nullptr),
                      D3D_OK);
            const Bytes dot =
                image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFF0000u), true);
            // Covers columns 4 to 7 and rows 0 to 3, which is exactly one block of the compressed
            // surface.
            const RECT where = {4, 0, 8, 4};
            ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, &where, dot.data(),
                                                      static_cast<std::uint32_t>(dot.size()),
                                                      nullptr, D3DX_FILTER_NONE, 0, nullptr),
                      D3D_OK);
            // Read back through a copy into an A8R8G8B8 system surface.
            gfx::Surface* copy = nullptr;
            // One readable format for all four combinations, so the checks need not know about
            // pools or compression.
            ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                           &copy),
                      D3D_OK);
            ASSERT_EQ(D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, s, nullptr, nullptr,
                                                 D3DX_FILTER_NONE, 0),
                      D3D_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            // Steps by Pitch in bytes to row y, then by whole pixels to column x.
            const auto at = [&](int x, int y) {
                return reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
            };
            // The first point lies inside the red rectangle, the second to its left and the third
            // below it.
            EXPECT_EQ(at(5, 1), 0xFFFF0000u) << "pool " << pool << " format " << format;
            EXPECT_EQ(at(1, 1), 0xFF0000FFu) << "pool " << pool << " format " << format;
            EXPECT_EQ(at(5, 5), 0xFF0000FFu) << "pool " << pool << " format " << format;
            copy->UnlockRect();
            copy->Release();
            s->Release();
        }
    }
}

TEST_F(TextureLoader, BadFilesAreInvalidDataWithTheirReasonLogged) {
    // Must exist before the failing call, so that it catches the reason that call logs.
    file_testing::LogLines log;
    const Bytes cut = [] {
        Bytes b = image_testing::BmpBytes(image_testing::Pattern(4, 4), 24);
        // A 4x4 image at 24 bits has 48 bytes of pixels. Taking 5 off the end leaves the headers
        // whole, so the loader gets as far as the pixel data before it fails.
        b.resize(b.size() - 5);
        return b;
    }();
    // Not a real pointer; it only shows that the failed call overwrites the output with null.
    gfx::Texture* t = reinterpret_cast<gfx::Texture*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device_, cut.data(), static_cast<std::uint32_t>(cut.size()), 0, 0, 1, 0,
                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, &t),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "D3DXCreateTextureFromFileInMemoryEx: BMP: pixel data cut short");
    D3DXIMAGE_INFO info{};
    // A length of 0 is a bad call, reported differently from bad data.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(cut.data(), 0, &info), D3DERR_INVALIDCALL);
}

// Reports the format as stored in the file, not the one a texture would get: a 24-bit BMP stays
// R8G8B8 here.
TEST_F(TextureLoader, ImageInfoNamesTheFilesFormat) {
    struct Case {
        Bytes file;
        D3DFORMAT format;
        D3DXIMAGE_FILEFORMAT kind;
        D3DRESOURCETYPE type;
    };
    const platform::image p = image_testing::Pattern(4, 4);
    // Six equal faces make the DDS file a cube map, the one case whose resource type differs.
    const std::vector<platform::image> six(6, p);
    const Case cases[] = {
        {image_testing::PngBytes(p, true), D3DFMT_A8R8G8B8, D3DXIFF_PNG, D3DRTYPE_TEXTURE},
        {image_testing::JpegBytes(p), D3DFMT_X8R8G8B8, D3DXIFF_JPG, D3DRTYPE_TEXTURE},
        {image_testing::BmpBytes(p, 24), D3DFMT_R8G8B8, D3DXIFF_BMP, D3DRTYPE_TEXTURE},
        {image_testing::TgaBytes(p, 32), D3DFMT_A8R8G8B8, D3DXIFF_TGA, D3DRTYPE_TEXTURE},
        {image_testing::DdsBytes(six, image_testing::DdsKind::dxt3), D3DFMT_DXT3, D3DXIFF_DDS,
         D3DRTYPE_CUBETEXTURE},
    };
    for (const Case& c : cases) {
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(
                      c.file.data(), static_cast<std::uint32_t>(c.file.size()), &info),
                  D3D_OK);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ImageFileFormat, c.kind);
        EXPECT_EQ(info.ResourceType, c.type);
        EXPECT_EQ(info.Width, 4u);
    }
}

}  // namespace

namespace {

TEST_F(TextureLoader, SavedBitmapHasA54ByteHeadAndTheTexturesPixels) {
    const platform::image pattern = image_testing::Pattern(5, 3);
    // A default pool texture has to give the same file as a managed one.
    for (const D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
        gfx::Texture* t = FromFile(image_testing::PngBytes(pattern, false), 0, 0, 1,
                                   D3DFMT_X8R8G8B8, D3DX_FILTER_NONE, 0, pool);
        std::vector<std::uint8_t> bmp;
        ASSERT_EQ(D3DXSaveTextureToFileInMemory(&bmp, D3DXIFF_BMP, t, nullptr), D3D_OK);
        // The file is already in bmp, so the texture can go before the checks, any of which may
        // end the test early.
        t->Release();
        // Guards the fixed offsets read below.
        ASSERT_GT(bmp.size(), 54u);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        // The offset is stored low byte first. The shift binds tighter than the or, so this reads
        // bmp[10] + 256 * bmp[11].
        EXPECT_EQ(bmp[10] | bmp[11] << 8, 54) << "pixels right after the head";
        EXPECT_EQ(bmp[28], 24);
        // Five pixels of 3 bytes make 15, and BMP rows are padded to a multiple of 4. Three rows
        // of 16 after the head give 102 bytes in all.
        EXPECT_EQ(bmp.size(), 54u + 16u * 3u) << "rows of 15 bytes padded to 16";
        platform::image back;
        ASSERT_TRUE(platform::decode_image(bmp, &back, nullptr));
        ASSERT_EQ(back.width, 5u);
        ASSERT_EQ(back.height, 3u);
        // A 24-bit file has no alpha, so only the three colour bytes are compared.
        for (std::size_t i = 0; i < back.argb.size(); ++i)
            EXPECT_EQ(back.argb[i] & 0xFFFFFF, pattern.argb[i] & 0xFFFFFF) << "pixel " << i;
    }
}

TEST_F(TextureLoader, SavingOtherFormatsOrNothingFails) {
    file_testing::LogLines log;
    gfx::Texture* t = FromFile(image_testing::PngBytes(image_testing::Pattern(2, 2), false), 0, 0,
                               1, D3DFMT_X8R8G8B8, D3DX_FILTER_NONE);
    std::vector<std::uint8_t> out;
    // A format other than BMP is refused as not implemented, while a missing output or texture is
    // an invalid call.
    EXPECT_EQ(D3DXSaveTextureToFileInMemory(&out, D3DXIFF_PNG, t, nullptr), E_NOTIMPL);
    EXPECT_EQ(D3DXSaveTextureToFileInMemory(nullptr, D3DXIFF_BMP, t, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileInMemory(&out, D3DXIFF_BMP, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    t->Release();
    const auto lines = log.Lines();
    // Each of the three failures logs exactly one line, and the successful load above logs none.
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this tests that the line
    // begins with the function's name.
    EXPECT_EQ(lines[0].rfind("D3DXSaveTextureToFileInMemory: ", 0), 0u) << lines[0];
}

}  // namespace
