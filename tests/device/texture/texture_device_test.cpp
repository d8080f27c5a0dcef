// The device's textures, cube textures and plain surfaces on the recording
// back end: creation rules, locks, copies between pools, colour fills, and
// the pixel layouts of the offered formats.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/gfx/gfx.h"
#include "device/gfx/pixel_format.h"
#include "device/gfx/recording.h"
#include "device/recording_device.h"

namespace {

// Fixture that gives each test its own 64x48 device on the recording back end. Textures and
// surfaces a test creates belong to that test and must be released before it ends; the fixture
// gives back only the device and the Direct3D object.
class TextureDevice : public testing::Test {
protected:
    // The helper may stop on a fatal assertion, which by itself returns only from the helper. The
    // wrapping macro carries that failure into SetUp, so the test body does not run with null
    // pointers.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            device_testing::MakeRecordingDevice(recorder_, 64, 48, &d3d_, &device_));
    }
    // device_ may already be null here: the test that outlives its device releases it early and
    // clears the member.
    void TearDown() override { device_testing::ReleaseRecordingDevice(d3d_, device_); }

    // Creates a texture and hands its one reference to the caller, who must release it. The check
    // is an EXPECT because fatal gtest assertions work only in functions returning void; after a
    // failed creation the result may therefore be null.
    gfx::Texture* Make(std::uint32_t w, std::uint32_t h, std::uint32_t levels, D3DFORMAT format,
                       D3DPOOL pool, std::uint32_t usage = 0) {
        gfx::Texture* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(w, h, levels, usage, format, pool, &t), D3D_OK);
        return t;
    }

    // Held by value, so the back end is still alive when TearDown releases the device made on it.
    gfx::RecordingBackend recorder_;
    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
};

// Zero levels asks for the whole chain, whose length follows the larger side: 16, 8, 4, 2, 1 gives
// five levels. The shorter side reaches 1 at level 2 and stays there instead of falling to 0.
TEST_F(TextureDevice, LevelsHalveDownToOnePixel) {
    gfx::Texture* t = Make(16, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLevelCount(), 5u);
    const std::uint32_t widths[] = {16, 8, 4, 2, 1};
    const std::uint32_t heights[] = {4, 2, 1, 1, 1};
    for (std::uint32_t level = 0; level < 5; ++level) {
        D3DSURFACE_DESC d{};
        ASSERT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
        EXPECT_EQ(d.Width, widths[level]);
        EXPECT_EQ(d.Height, heights[level]);
        EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    }
    D3DSURFACE_DESC d{};
    // Levels count from 0, so index 5 is the first one past a chain of five.
    EXPECT_EQ(t->GetLevelDesc(5, &d), D3DERR_INVALIDCALL);
    t->Release();
    // The record keeps the arguments as the caller passed them, so the third is the requested 0
    // and not the resulting five levels. The last two are the numeric values of D3DFMT_A8R8G8B8
    // (21) and D3DPOOL_MANAGED (1).
    EXPECT_EQ(recorder_.Calls("CreateTexture").front().Text(), "CreateTexture(16, 4, 0, 0, 21, 1)");
}

// Tells two kinds of refusal apart. D3DERR_INVALIDCALL answers a request that breaks a creation
// rule, while D3DERR_NOTAVAILABLE answers one the adapter does not offer, which a caller can meet
// by trying another format.
TEST_F(TextureDevice, CreationRefusesWhatNoTextureCanBe) {
    struct Case {
        const char* what;
        std::uint32_t w, h, levels, usage;
        D3DFORMAT format;
        D3DPOOL pool;
    };
    // Each row is meant to break one rule with the rest of the request kept plain, so a failure
    // points at that rule. For the level count, a 4x4 texture has the levels 4, 2 and 1, so asking
    // for four is one too many.
    const Case cases[] = {
        {"zero width", 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
        {"past the largest size", 4097, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
        {"more levels than the chain", 4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
        {"palette format", 4, 4, 1, 0, D3DFMT_P8, D3DPOOL_DEFAULT},
        {"24-bit format", 4, 4, 1, 0, D3DFMT_R8G8B8, D3DPOOL_DEFAULT},
        {"managed render target", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {"render target of two levels", 4, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
         D3DPOOL_DEFAULT},
        {"dynamic render target", 4, 4, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC,
         D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
        {"dynamic managed", 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
    };
    for (const Case& c : cases) {
        // Starts from a non-null pointer that is never dereferenced, so the null check below
        // proves that a failed creation clears the output and does not merely leave it alone.
        gfx::Texture* t = reinterpret_cast<gfx::Texture*>(1);
        EXPECT_EQ(device_->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t),
                  D3DERR_INVALIDCALL)
            << c.what;
        EXPECT_EQ(t, nullptr) << c.what;
    }
    // The device already exists at this point, so the refusal list has to take effect on later
    // calls. Creation and CheckDeviceFormat must then agree about the refused format.
    recorder_.adapter().refused_formats = {D3DFMT_A4R4G4B4};
    gfx::Texture* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, &t),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                      D3DFMT_A4R4G4B4),
              D3DERR_NOTAVAILABLE);
    // Refusing one format leaves the others on offer.
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                      D3DFMT_DXT5),
              D3D_OK);
    // The query answers "not available" for the 24-bit format, although creating such a texture
    // above is an invalid call.
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                      D3DFMT_R8G8B8),
              D3DERR_NOTAVAILABLE);
    // Render-target textures and cube textures come in four formats; others
    // are not available, so callers can fall back.
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                      D3DRTYPE_TEXTURE, D3DFMT_R5G6B5),
              D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                      D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                      D3DRTYPE_CUBETEXTURE, D3DFMT_R16F),
              D3DERR_NOTAVAILABLE);
    // A render target in a format outside the offered ones is "not available", unlike the render
    // targets in the table, whose pool, level count or usage is wrong and which are invalid calls.
    EXPECT_EQ(
        device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT, &t),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                      D3DRTYPE_TEXTURE, D3DFMT_L8),
              D3DERR_NOTAVAILABLE);
}

// Covers who may lock and what a lock returns. The pool alone does not decide: a default-pool
// texture made with D3DUSAGE_DYNAMIC locks as well, and only the plain default-pool one is
// refused.
TEST_F(TextureDevice, OnlyTexturesOutsideTheDefaultPoolLock) {
    gfx::Texture* managed = Make(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    gfx::Texture* plain = Make(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    gfx::Texture* dynamic = Make(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(plain->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(dynamic->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(dynamic->UnlockRect(0), D3D_OK);

    // The rectangle starts at pixel (2, 3), and pBits points at that pixel and not at the start of
    // the level. The pitch is still that of the whole level: 8 pixels of 4 bytes make 32, though
    // the rectangle is only 4 pixels wide.
    const RECT rect = {2, 3, 6, 8};
    ASSERT_EQ(managed->LockRect(0, &locked, &rect, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 32);
    // A second lock of a locked level is refused; so is an unlock of none.
    D3DLOCKED_RECT again{};
    EXPECT_EQ(managed->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL);
    // Writes the rectangle's first pixel, which the whole-level lock further down must find at row
    // 3, column 2, index 3 * 8 + 2 = 26.
    static_cast<std::uint32_t*>(locked.pBits)[0] = 0x11223344u;
    EXPECT_EQ(managed->UnlockRect(0), D3D_OK);
    EXPECT_EQ(managed->UnlockRect(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<std::uint32_t*>(locked.pBits)[3 * 8 + 2], 0x11223344u);
    managed->UnlockRect(0);

    // The right edge 9 lies past the level's width of 8. Such a rectangle is refused, not clipped.
    // The level is unlocked here, so the refusal can come only from the rectangle.
    const RECT outside = {6, 6, 9, 8};
    EXPECT_EQ(managed->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    managed->Release();
    plain->Release();
    dynamic->Release();
}

// Block formats store 4x4 pixel blocks, 16 bytes each for DXT5, so pitch and lock rectangles go by
// blocks. Sizes that are not multiples of four round up to whole blocks.
TEST_F(TextureDevice, BlockFormatsLockWholeBlocks) {
    gfx::Texture* t = Make(10, 6, 1, D3DFMT_DXT5, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 3 * 16);  // three blocks across ten pixels
    t->UnlockRect(0);
    const RECT aligned = {4, 4, 10, 6};  // edges on blocks or the level's edge
    EXPECT_EQ(t->LockRect(0, &locked, &aligned, 0), D3D_OK);
    t->UnlockRect(0);
    // Only the left edge, 2, is off the block grid; the others, 0, 8 and 4, are on it. One bad
    // edge is enough for a refusal.
    const RECT unaligned = {2, 0, 8, 4};
    EXPECT_EQ(t->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
    t->Release();
}

// The source may have more levels than the target: here three against two, and the third is left
// out. Each level gets its own first pixel, 0x1000 plus its number, so a copy into the wrong level
// would show.
TEST_F(TextureDevice, UpdateTextureCopiesEveryLevelIntoTheDefaultPool) {
    gfx::Texture* staging = Make(4, 4, 3, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM);
    gfx::Texture* target = Make(4, 4, 2, D3DFMT_R5G6B5, D3DPOOL_DEFAULT);
    for (std::uint32_t level = 0; level < 3; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(staging->LockRect(level, &locked, nullptr, 0), D3D_OK);
        static_cast<std::uint16_t*>(locked.pBits)[0] = static_cast<std::uint16_t>(0x1000 + level);
        staging->UnlockRect(level);
    }
    ASSERT_EQ(device_->UpdateTexture(staging, target), D3D_OK);
    // Read it back the other way: level by level into a system-memory copy.
    for (std::uint32_t level = 0; level < 2; ++level) {
        // A default-pool texture without dynamic usage cannot be locked, so its pixels are fetched
        // through GetRenderTargetData into a system-memory surface of the same size and format.
        // The call accepts this level although the texture was not made as a render target.
        gfx::Surface* from = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(level, &from), D3D_OK);
        D3DSURFACE_DESC d{};
        from->GetDesc(&d);
        gfx::Surface* to = nullptr;
        ASSERT_EQ(device_->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format,
                                                       D3DPOOL_SYSTEMMEM, &to),
                  D3D_OK);
        ASSERT_EQ(device_->GetRenderTargetData(from, to), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(to->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<std::uint16_t*>(locked.pBits)[0], 0x1000 + level);
        // Unlock first, then drop both surfaces; each turn of the loop creates its own pair.
        to->UnlockRect();
        to->Release();
        from->Release();
    }
    // Fewer source levels than the target has, or another format: refused.
    gfx::Texture* short_source = Make(4, 4, 1, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(device_->UpdateTexture(short_source, target), D3DERR_INVALIDCALL);
    // Size matches and there are levels enough, so the format is the only reason left to refuse.
    gfx::Texture* other = Make(4, 4, 3, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(device_->UpdateTexture(other, target), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->UpdateTexture(target, staging), D3DERR_INVALIDCALL);  // wrong direction
    other->Release();
    short_source->Release();
    staging->Release();
    target->Release();
}

// Only the dirty part of a system-memory texture is copied: all of a new
// one, then what AddDirtyRect names (each level its share), then nothing
// until more is marked.
TEST_F(TextureDevice, UpdateTextureCopiesOnlyTheDirtyRectangles) {
    gfx::Texture* staging = Make(8, 8, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    gfx::Texture* target = Make(8, 8, 2, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    // Fills both levels with one value and marks nothing: D3DLOCK_NO_DIRTY_UPDATE keeps the lock
    // from adding to the dirty region. The test can then decide separately what is changed and
    // what is copied. The fatal assertions here end only the lambda, not the test.
    const auto paint = [&](std::uint32_t value) {
        for (std::uint32_t level = 0; level < 2; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(staging->LockRect(level, &locked, nullptr, D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
            // Level 0 is 8 pixels on a side and level 1 is 4.
            const std::uint32_t edge = 8 >> level;
            for (std::uint32_t y = 0; y < edge; ++y) {
                // Rows are found through the pitch in bytes, since it need not equal the width
                // times four.
                auto* row = reinterpret_cast<std::uint32_t*>(
                    static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
                for (std::uint32_t x = 0; x < edge; ++x)
                    row[x] = value;
            }
            staging->UnlockRect(level);
        }
    };
    // The pixel (x, y) of a level of the target.
    const auto at = [&](std::uint32_t level, std::uint32_t x, std::uint32_t y) {
        // Copies the whole level out for each pixel asked for. That is slow but keeps no state
        // between checks, so every call sees the target as it is now. The checks are EXPECTs
        // because the lambda returns a value.
        gfx::Surface* from = nullptr;
        EXPECT_EQ(target->GetSurfaceLevel(level, &from), D3D_OK);
        gfx::Surface* to = nullptr;
        EXPECT_EQ(device_->CreateOffscreenPlainSurface(8 >> level, 8 >> level, D3DFMT_A8R8G8B8,
                                                       D3DPOOL_SYSTEMMEM, &to),
                  D3D_OK);
        EXPECT_EQ(device_->GetRenderTargetData(from, to), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(to->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Byte offset of the pixel: whole rows by pitch, then 4 bytes for each pixel of A8R8G8B8.
        const std::uint32_t value = *reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4);
        to->UnlockRect();
        to->Release();
        from->Release();
        return value;
    };
    // Painting marked nothing, yet the last pixel of both levels must arrive, because a new
    // texture starts out wholly dirty.
    paint(0xAAAAAAAA);
    ASSERT_EQ(device_->UpdateTexture(staging, target), D3D_OK);
    EXPECT_EQ(at(0, 7, 7), 0xAAAAAAAAu);
    EXPECT_EQ(at(1, 3, 3), 0xAAAAAAAAu);

    paint(0xBBBBBBBB);
    // Right and bottom are exclusive, so this marks columns 2 to 4 and rows 2 to 3 of level 0. For
    // level 1 the near edges halve to 1 and 1, and the far ones round up: 5 becomes 3 and 4
    // becomes 2. Rounding down would lose column 2 there, which the check of (2, 1) guards.
    const RECT dirty{2, 2, 5, 4};
    ASSERT_EQ(staging->AddDirtyRect(&dirty), D3D_OK);
    ASSERT_EQ(device_->UpdateTexture(staging, target), D3D_OK);
    EXPECT_EQ(at(0, 2, 2), 0xBBBBBBBBu);
    EXPECT_EQ(at(0, 4, 3), 0xBBBBBBBBu);
    // Column 5 and row 4 are the first ones outside the rectangle and must still hold the first
    // colour, although the source has the second everywhere.
    EXPECT_EQ(at(0, 5, 3), 0xAAAAAAAAu);
    EXPECT_EQ(at(0, 2, 4), 0xAAAAAAAAu);
    EXPECT_EQ(at(1, 1, 1), 0xBBBBBBBBu);  // level 1 covers (1, 1) to (3, 2)
    EXPECT_EQ(at(1, 2, 1), 0xBBBBBBBBu);
    EXPECT_EQ(at(1, 0, 0), 0xAAAAAAAAu);
    EXPECT_EQ(at(1, 1, 2), 0xAAAAAAAAu);

    // The update before this one used up the marks, so the new colour stays in the source until
    // something is marked again.
    paint(0xCCCCCCCC);
    ASSERT_EQ(device_->UpdateTexture(staging, target), D3D_OK);
    EXPECT_EQ(at(0, 2, 2), 0xBBBBBBBBu);  // nothing was marked
    // A null rectangle marks the whole texture, all levels included.
    ASSERT_EQ(staging->AddDirtyRect(nullptr), D3D_OK);
    ASSERT_EQ(device_->UpdateTexture(staging, target), D3D_OK);
    EXPECT_EQ(at(0, 0, 0), 0xCCCCCCCCu);
    EXPECT_EQ(at(1, 3, 3), 0xCCCCCCCCu);
    // A lock that may write marks its rectangle.
    paint(0xDDDDDDDD);
    // The paint just before left the whole source in the new colour but unmarked. This lock writes
    // no pixel itself; taking it without the no-dirty flag is what marks the corner, so (7, 7)
    // changes and (5, 5) keeps the old colour.
    const RECT locked_rect{6, 6, 8, 8};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(staging->LockRect(0, &locked, &locked_rect, 0), D3D_OK);
    staging->UnlockRect(0);
    ASSERT_EQ(device_->UpdateTexture(staging, target), D3D_OK);
    EXPECT_EQ(at(0, 7, 7), 0xDDDDDDDDu);
    EXPECT_EQ(at(0, 5, 5), 0xCCCCCCCCu);
    // Left exceeds right and top exceeds bottom; such a rectangle is refused as invalid, not
    // treated as empty.
    const RECT backwards{4, 4, 2, 2};
    EXPECT_EQ(staging->AddDirtyRect(&backwards), D3DERR_INVALIDCALL);
    staging->Release();
    target->Release();
}

// Copies part of a system-memory surface to a given point of a default-pool one, then reads the
// result back through a third surface, since the target cannot simply be assumed to lock.
TEST_F(TextureDevice, UpdateSurfaceCopiesARectangleToAPoint) {
    gfx::Surface* from = nullptr;
    gfx::Surface* to = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &from),
              D3D_OK);
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_L8, D3DPOOL_DEFAULT, &to), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(from->LockRect(&locked, nullptr, 0), D3D_OK);
    // Each L8 pixel is one byte holding its own index, so pixel (x, y) has the value y * 4 + x.
    // Writing the bytes in one run relies on a pitch of 4, as do the reads below.
    for (int i = 0; i < 16; ++i)
        static_cast<std::uint8_t*>(locked.pBits)[i] = static_cast<std::uint8_t>(i);
    from->UnlockRect();
    // Takes the two pixels (1, 1) and (2, 1), whose values are 5 and 6, to (2, 3) and (3, 3), the
    // last two bytes of the target.
    const RECT rect = {1, 1, 3, 2};
    const POINT at = {2, 3};
    ASSERT_EQ(device_->UpdateSurface(from, &rect, to, &at), D3D_OK);
    // From column 3 the two-pixel copy would reach past the right edge, so it is refused and not
    // clipped. The pixels checked below come from the successful copy alone.
    const POINT outside = {3, 3};
    EXPECT_EQ(device_->UpdateSurface(from, &rect, to, &outside), D3DERR_INVALIDCALL);

    gfx::Surface* back = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &back),
              D3D_OK);
    ASSERT_EQ(device_->GetRenderTargetData(to, back), D3D_OK);
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
    EXPECT_EQ(bytes[3 * 4 + 2], 5);
    EXPECT_EQ(bytes[3 * 4 + 3], 6);
    EXPECT_EQ(bytes[0], 0);
    back->UnlockRect();
    back->Release();
    from->Release();
    to->Release();
}

// The fill colour is given as 0xAARRGGBB and must be turned into the surface's own format. For
// A4R4G4B4 each channel keeps its top four bits, so 0x80FF0000 becomes 0x8F00.
TEST_F(TextureDevice, ColorFillWritesTheFormatsValueIntoDefaultPoolLevels) {
    gfx::Texture* t = Make(4, 2, 1, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT);
    gfx::Surface* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
    // Covers pixels 1 and 2 of the first row. Pixels 0 and 3 lie just outside and must still read
    // as zero, the content the new texture had.
    const RECT rect = {1, 0, 3, 1};
    ASSERT_EQ(device_->ColorFill(level, &rect, 0x80FF0000u), D3D_OK);
    gfx::Surface* back = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 2, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM, &back),
              D3D_OK);
    ASSERT_EQ(device_->GetRenderTargetData(level, back), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* px = static_cast<const std::uint16_t*>(locked.pBits);
    EXPECT_EQ(px[0], 0x0000);
    EXPECT_EQ(px[1], 0x8F00);
    EXPECT_EQ(px[2], 0x8F00);
    EXPECT_EQ(px[3], 0x0000);
    back->UnlockRect();
    // System memory is not filled; neither are block formats.
    EXPECT_EQ(device_->ColorFill(back, nullptr, 0), D3DERR_INVALIDCALL);
    // A DXT1 level in the default pool has the right pool for a fill, which leaves the block
    // format as the reason for the refusal.
    gfx::Texture* dxt = Make(4, 4, 1, D3DFMT_DXT1, D3DPOOL_DEFAULT);
    gfx::Surface* dxt_level = nullptr;
    dxt->GetSurfaceLevel(0, &dxt_level);
    EXPECT_EQ(device_->ColorFill(dxt_level, nullptr, 0), D3DERR_INVALIDCALL);
    dxt_level->Release();
    dxt->Release();
    back->Release();
    level->Release();
    t->Release();
}

// A stage accepts managed textures and refuses system-memory ones, which serve as copy sources and
// not for drawing.
TEST_F(TextureDevice, StagesTakeOnlyDrawableTexturesOfTheirDevice) {
    gfx::Texture* sysmem = Make(4, 4, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    gfx::Texture* managed = Make(4, 4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    EXPECT_EQ(device_->SetTexture(0, sysmem), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTexture(0, managed), D3D_OK);
    gfx::BaseTexture* bound = nullptr;
    ASSERT_EQ(device_->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, managed);
    // GetTexture hands out a reference of its own, which has to be given back apart from the one
    // the test got on creation.
    bound->Release();
    // Unbinds before the releases, so that the stage no longer refers to the texture.
    EXPECT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    sysmem->Release();
    managed->Release();
}

// A texture does not keep its device alive. Once the device is gone, the texture can no longer
// name it, but its managed pixels can still be locked and released.
TEST_F(TextureDevice, ResourcesOutlivingTheirDeviceKeepOnlyTheirPixels) {
    gfx::Texture* t = Make(4, 4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    gfx::Device* device = nullptr;
    ASSERT_EQ(t->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, device_);
    // Gives back the reference GetDevice added; otherwise the next release would not be the last
    // one and the device would live on.
    device->Release();
    device_->Release();
    // Keeps TearDown from releasing the device a second time.
    device_ = nullptr;
    // The local pointer still holds the old address from the first call, so finding it null shows
    // that the failing call cleared it.
    EXPECT_EQ(t->GetDevice(&device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    t->Release();
}

// Lets a test make a call fail by name with a chosen result. Here the first lock fails and the
// next goes through.
TEST_F(TextureDevice, LocksCanBeMadeToFail) {
    gfx::Texture* t = Make(4, 4, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    recorder_.FailCall("LockRect", E_OUTOFMEMORY, 0, 1);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), E_OUTOFMEMORY);
    // Success here also shows that the failed lock did not leave the level locked, since locking a
    // locked level is refused.
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    t->UnlockRect(0);
    EXPECT_EQ(recorder_.Calls("LockRect").front().Text(), "LockRect(0, 0, 0)");
    t->Release();
}

// Writes each face's number into level 1 of that face and reads one back through a surface. If
// faces shared storage, the last number written, 5, would appear instead of 3. Zero levels on an
// edge of 8 gives the chain 8, 4, 2, 1.
TEST_F(TextureDevice, CubeFacesAreSeparateSurfaces) {
    gfx::CubeTexture* cube = nullptr;
    ASSERT_EQ(device_->CreateCubeTexture(8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    for (std::uint32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 1, &locked, nullptr, 0),
                  D3D_OK);
        static_cast<std::uint32_t*>(locked.pBits)[0] = face;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 1);
    }
    gfx::Surface* face3 = nullptr;
    // D3DCUBEMAP_FACE_NEGATIVE_Y has the value 3, so this is the face that was given a 3 in the
    // loop.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, &face3), D3D_OK);
    cube->Release();  // the surface keeps its cube alive
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(face3->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<std::uint32_t*>(locked.pBits)[0], 3u);
    face3->UnlockRect();
    face3->Release();
}

// Every offered non-block format keeps the colours it can represent.
TEST(PixelFormat, OfferedFormatsRoundTripTheirColours) {
    struct Case {
        D3DFORMAT format;
        std::uint32_t in;
        std::uint32_t out;  // what reads back
        std::uint32_t bytes;
    };
    // Narrow channels come back widened: in R5G6B5 green 0x80 is stored as 32 of 63 and reads
    // 0x82. Channels a format lacks get fixed values: missing alpha reads 0xFF, A8 reads black,
    // and the red-only float formats read green and blue as 0xFF. One alpha bit turns 0x7F into 0.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80123456u, 0x80123456u, 4},
        {D3DFMT_X8R8G8B8, 0x80123456u, 0xFF123456u, 4},
        {D3DFMT_R5G6B5, 0x00FF8000u, 0xFFFF8200u, 2},
        {D3DFMT_X1R5G5B5, 0x00FF0000u, 0xFFFF0000u, 2},
        {D3DFMT_A1R5G5B5, 0x7F0000FFu, 0x000000FFu, 2},
        {D3DFMT_A4R4G4B4, 0x88FF0011u, 0x88FF0011u, 2},
        {D3DFMT_X4R4G4B4, 0x00FF0011u, 0xFFFF0011u, 2},
        {D3DFMT_A8, 0x7F123456u, 0x7F000000u, 1},
        {D3DFMT_L8, 0x00404040u, 0xFF404040u, 1},
        {D3DFMT_A8L8, 0x20808080u, 0x20808080u, 2},
        {D3DFMT_R16F, 0x00801234u, 0xFF80FFFFu, 2},
        {D3DFMT_R32F, 0x12345678u, 0xFF34FFFFu, 4},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(gfx::IsOfferedFormat(c.format));
        EXPECT_EQ(gfx::PixelBytes(c.format), c.bytes);
        // Room for one pixel of the widest format listed, 4 bytes, with some to spare; the pitch
        // of 8 does not matter for a single row.
        std::uint8_t bytes[8] = {};
        gfx::WritePixels(c.format, &c.in, 1, 1, bytes, 8);
        std::uint32_t back = 0;
        gfx::ReadPixels(c.format, bytes, 8, 1, 1, &back);
        EXPECT_EQ(back, c.out) << "format " << c.format;
    }
    // Five pixels need two blocks in either direction: two DXT1 blocks of 8 bytes give a pitch of
    // 16, and five pixel rows make two block rows. Even a 1x1 DXT5 level takes one full block of
    // 16 bytes.
    EXPECT_EQ(gfx::PitchOf(D3DFMT_DXT1, 5), 16u);
    EXPECT_EQ(gfx::RowsOf(D3DFMT_DXT1, 5), 2u);
    EXPECT_EQ(gfx::LevelBytes(D3DFMT_DXT5, 1, 1), 16u);
    EXPECT_FALSE(gfx::IsOfferedFormat(D3DFMT_R8G8B8));
}

// The 32-bit formats' rows: little-endian 0xAARRGGBB words within the pitch,
// the bytes past a row's pixels left alone, and X8R8G8B8's unused byte read
// as opaque whatever it holds.
TEST(PixelFormat, ThirtyTwoBitRowsKeepTheirPitchAndByteOrder) {
    const std::uint32_t pixels[6] = {0x80123456u, 0x00ABCDEFu, 0xFF000001u,
                                     0x7F654321u, 0x01020304u, 0xFFFFFFFFu};
    for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        // Two rows of 16 bytes, of which three pixels use 12. The last 4 bytes of each row are
        // padding, and the 0xEE filling shows whether the writer touches them.
        std::uint8_t bytes[2 * 16];
        std::memset(bytes, 0xEE, sizeof bytes);
        gfx::WritePixels(format, pixels, 3, 2, bytes, 16);
        const bool opaque = format == D3DFMT_X8R8G8B8;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // For X8R8G8B8 the writer stores 0xFF in the unused byte and drops the caller's
                // top byte: 0x80123456 lies in memory as 56 34 12 FF.
                const std::uint32_t want = pixels[y * 3 + x] | (opaque ? 0xFF000000u : 0u);
                const std::uint8_t* at = bytes + y * 16 + x * 4;
                // Builds the word from single bytes, so the expected order does not depend on the
                // machine's own. The top byte is widened to unsigned first, because shifting it as
                // an int could run into the sign bit.
                EXPECT_EQ(at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24, want)
                    << "format " << format << " pixel " << x << "," << y;
            }
            for (int k = 12; k < 16; ++k)
                EXPECT_EQ(bytes[y * 16 + k], 0xEE) << "format " << format << " row " << y;
        }
        // The unused byte cleared: X8R8G8B8 still reads opaque.
        for (int y = 0; y < 2; ++y) {
            // Byte 3 of each little-endian pixel is the alpha or unused byte. With it zeroed,
            // A8R8G8B8 must read alpha 0 while X8R8G8B8 must still read 0xFF, which shows that the
            // reader supplies the value itself.
            for (int x = 0; x < 3; ++x)
                bytes[y * 16 + x * 4 + 3] = 0;
        }
        std::uint32_t back[6] = {};
        gfx::ReadPixels(format, bytes, 16, 3, 2, back);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(back[i], (pixels[i] & 0x00FFFFFFu) | (opaque ? 0xFF000000u : 0u))
                << "format " << format << " pixel " << i;
    }
}

}  // namespace
