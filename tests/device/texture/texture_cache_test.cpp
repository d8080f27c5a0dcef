// The texture cache: get-or-load by path, the name registry's lookups, the
// load settings, the format step-down, and the image cache's budget rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/clock.h"
#include "base/files/file_kinds.h"
#include "device/gfx/d3d_format_name.h"
#include "device/gfx/gfx.h"
#include "device/texture_fixture.h"

namespace texture_cache_test {

namespace {

using device_testing::TextureTest;
using image_testing::Bytes;

// Works on its own copy, so the caller's string is untouched. Only A to Z are folded: 'T' becomes
// 't' and an accented letter passes through as it is. Cached() builds its lookup key with this
// function, so the result has to stay the same spelling that the image cache uses for its entries.
std::u16string Lower(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    }
    return text;
}

// Matches whole lines only; a line that merely contains the text does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The cast turns the signed result of std::count into the unsigned type that the 1u in the
// caller's comparison expects.
std::size_t CountLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Load() hands its caller one reference, and each test gives back as many references as it took.
class TextureCache : public TextureTest {
protected:
    // Loads `path` with the default arguments of the callers.
    D3DTexture* Load(const std::u16string& path, D3DFORMAT format = D3DFMT_UNKNOWN,
                     std::uint32_t flags = 0) {
        // Starts as null, so that a load which stores nothing gives the caller null and not an
        // indeterminate pointer.
        D3DTexture* t = nullptr;
        // An ASSERT macro returns without a value and so cannot stand in this function. The EXPECT
        // records a failure and goes on, which is why callers check the pointer themselves where
        // it matters.
        EXPECT_EQ(D3D_LoadTexture(path.c_str(), &t, flags, 0, format, D3DPOOL_MANAGED), S_OK);
        return t;
    }
    // Writes a test pattern below bmp and returns the full path. The files it makes load as
    // A8R8G8B8 when no format is asked for.
    std::u16string Png(const std::string& name, std::uint32_t w = 8, std::uint32_t h = 4) {
        return WriteFile("bmp/" + name,
                         image_testing::PngBytes(image_testing::Pattern(w, h), true));
    }
};

TEST_F(TextureCache, TheSamePathInAnotherCaseGivesTheSameTextureWithCountTwo) {
    const std::u16string path = Png("title.png");
    D3DTexture* a = Load(path);
    ASSERT_NE(a, nullptr);
    // The whole path is lowered, folders included. The registry still finds the first texture,
    // because keys are made in upper case from either spelling.
    D3DTexture* b = Load(Lower(path));
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->reference_count, 2);
    EXPECT_EQ(a->key, D3D_MakeTextureKey(path.c_str()));
    EXPECT_EQ(a->name, std::u16string(u"title.png"));
    EXPECT_EQ(a->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(a->pool, D3DPOOL_DEFAULT);  // managed becomes default
    EXPECT_EQ(a->texture_width, 8u);
    EXPECT_EQ(a->used_height, 4u);
    EXPECT_EQ(a->filter, 1u);
    // The device texture was made once (with its system-memory twin).
    EXPECT_EQ(recorder_.Calls("CreateTexture").size(), 2u);
    // Both pointers name one object, so the count goes from 2 to 1 to 0. The last release also
    // takes the texture out of the registry, and from there on neither pointer may be used.
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(D3DTexture::Find(path.c_str(), 0, D3DFMT_UNKNOWN), nullptr);
}

TEST_F(TextureCache, AFormatFilterLoadsASecondTextureUnderTheSameKey) {
    const std::u16string path = Png("menu.png");
    D3DTexture* first = Load(path);
    // The first texture is A8R8G8B8, so a request for X8R8G8B8 passes it by and loads the file
    // again. Both then share one key and differ only by format.
    D3DTexture* second = Load(path, D3DFMT_X8R8G8B8);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(second->key, first->key);
    D3DTexture* again = Load(path, D3DFMT_X8R8G8B8);
    EXPECT_EQ(again, second);
    // Without a format the earliest registered one answers.
    D3DTexture* any = Load(path);
    EXPECT_EQ(any, first);
    EXPECT_EQ(D3DTexture::Find(path.c_str(), 0, D3DFMT_UNKNOWN), first);
    // Flags bit 0 loads afresh; lookups still find the first.
    D3DTexture* fresh = Load(path, D3DFMT_UNKNOWN, 1);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(D3DTexture::Find(path.c_str(), 1, D3DFMT_UNKNOWN), first);
    // Leaving the registry lets the next one answer.
    first->Unregister();
    // Three textures had this key. With the first one gone, the second answers before the fresh
    // one because it was registered earlier.
    EXPECT_EQ(D3DTexture::Find(path.c_str(), 0, D3DFMT_UNKNOWN), second);
    // One release for each Load: the first and second textures appear twice each, the fresh one
    // once. Unregister() only ended the lookups, so the first texture still has its two references
    // to give back.
    for (D3DTexture* t : {first, second, again, any, fresh})
        t->Release();
}

TEST_F(TextureCache, LookupsSkipBlankTexturesWhenAsked) {
    D3DTexture* blank = nullptr;
    ASSERT_EQ(D3D_CreateTexture(4, &blank, 4, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), D3D_OK);
    EXPECT_TRUE(blank->key.empty());  // blank textures are not registered by themselves
    // Setting a path is what registers a blank texture; the path need not name an existing file.
    ASSERT_TRUE(blank->SetPath(u"bmp\\blank.png"));
    EXPECT_EQ(D3DTexture::Find(u"BMP\\blank.PNG", 0, D3DFMT_UNKNOWN), blank);
    // Bit 0 of the flags makes Find pass over blank textures. A texture that was loaded from a
    // file is still found with the same flag.
    EXPECT_EQ(D3DTexture::Find(u"bmp\\blank.png", 1, D3DFMT_UNKNOWN), nullptr);
    // A null path leaves the registry; an empty one is stored but unregistered.
    EXPECT_FALSE(blank->SetPath(nullptr));
    EXPECT_EQ(D3DTexture::Find(u"bmp\\blank.png", 0, D3DFMT_UNKNOWN), nullptr);
    EXPECT_TRUE(blank->SetPath(u""));
    EXPECT_TRUE(blank->key.empty());
    // A null name is reported as E_OUTOFMEMORY, while a null path above just gives false.
    EXPECT_EQ(blank->SetName(nullptr), E_OUTOFMEMORY);
    blank->Release();
}

// The accented letters stay in lower case within an otherwise raised key, so two paths that differ
// in the case of such a letter count as different textures. Null and empty paths both give the
// empty key, which stands for "not registered".
TEST_F(TextureCache, KeysUpperCaseAsciiLettersOnly) {
    EXPECT_EQ(D3D_MakeTextureKey(u"bmp\\\u00e9t\u00e9_a.png"), u"BMP\\\u00e9T\u00e9_A.PNG");
    EXPECT_EQ(D3D_MakeTextureKey(nullptr), u"");
    EXPECT_EQ(D3D_MakeTextureKey(u""), u"");
}

TEST_F(TextureCache, TheDivisorShrinksTheTextureAndKeepsTheImageSize) {
    const std::u16string path = Png("wide.png", 8, 6);
    // The divisor is global and read during the load. It goes back to 1 directly afterwards,
    // before any check can end the test early and leave it set for others.
    D3D_TextureSizeDivisor = 2;
    D3DTexture* t = Load(path);
    D3D_TextureSizeDivisor = 1;
    // 8x6 divided by 2 gives 4x3, while the image size keeps the 8x6 of the file.
    EXPECT_EQ(t->texture_width, 4u);
    EXPECT_EQ(t->texture_height, 3u);
    EXPECT_EQ(t->used_width, 4u);  // the image is larger than the texture allows
    EXPECT_EQ(t->used_height, 3u);
    EXPECT_EQ(t->image_width, 8u);
    EXPECT_EQ(t->image_height, 6u);
    EXPECT_EQ(t->filter, 3u);

    // Source rectangles stay in image pixels.
    recorder_.ClearCalls();
    const RECT destination = {0, 0, 8, 6};
    // Texture coordinates come from dividing by the image size: 2/8 is 0.25 and 8/8 is 1 across,
    // 0/6 is 0 and 3/6 is 0.5 down. Dividing by the 4x3 texture size would put the left edge at
    // 0.5.
    const RECT source = {2, 0, 8, 3};
    ASSERT_EQ(t->DrawRect(destination, &source, 0xFFFFFFFFu, 0.0f), D3D_OK);
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).u, 0.25f);
    EXPECT_FLOAT_EQ(draws[0].Vertex(0).v, 0.0f);
    EXPECT_FLOAT_EQ(draws[0].Vertex(3).u, 1.0f);
    EXPECT_FLOAT_EQ(draws[0].Vertex(3).v, 0.5f);
    t->Release();
}

TEST_F(TextureCache, MipLevelsFollowTheGlobalCount) {
    const std::u16string path = Png("mips.png", 8, 6);
    // A count of 0 asks for the full chain: 8x6, 4x3, 2x1 and 1x1 make four levels.
    D3D_TextureMipLevels = 0;
    D3DTexture* all = Load(path, D3DFMT_UNKNOWN, 1);
    D3D_TextureMipLevels = 2;
    // The flag forces a fresh load. Without it the path would find the four-level texture again
    // and the new count would have no effect.
    D3DTexture* two = Load(path, D3DFMT_UNKNOWN, 1);
    D3D_TextureMipLevels = 1;
    EXPECT_EQ(all->texture2d()->GetLevelCount(), 4u);
    EXPECT_EQ(two->texture2d()->GetLevelCount(), 2u);
    all->Release();
    two->Release();
}

// The chain runs A8R8G8B8, A4R4G4B4, X8R8G8B8, R5G6B5, and each case enters it at the format of
// its file. The R8G8B8 case steps to X8R8G8B8 without any refusal set here, and a DXT5 file keeps
// its format.
TEST_F(TextureCache, FormatsStepDownUntilTheDeviceOffersOne) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<D3DFORMAT> refused;
        D3DFORMAT expected;
    };
    const platform::image p = image_testing::Pattern(4, 4);
    const Case cases[] = {
        {"A8R8G8B8 to A4R4G4B4",
         image_testing::PngBytes(p, true),
         {D3DFMT_A8R8G8B8},
         D3DFMT_A4R4G4B4},
        {"A4R4G4B4 to X8R8G8B8",
         image_testing::PngBytes(p, true),
         {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
         D3DFMT_X8R8G8B8},
        {"X8R8G8B8 to R5G6B5", image_testing::JpegBytes(p), {D3DFMT_X8R8G8B8}, D3DFMT_R5G6B5},
        {"R8G8B8 to X8R8G8B8", image_testing::BmpBytes(p, 24), {}, D3DFMT_X8R8G8B8},
        {"DXT5 kept", image_testing::DdsBytes({p}, image_testing::DdsKind::dxt5), {}, D3DFMT_DXT5},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The list is replaced for each case, so refusals do not add up from one case to the next.
        recorder_.adapter().refused_formats = c.refused;
        // The number gives each case its own path, so no case can be served with an image cached
        // for an earlier one. All share the extension .img, which shows that the file type is told
        // from the contents.
        const std::u16string path = WriteFile("bmp/step" + std::to_string(n++) + ".img", c.file);
        D3DTexture* t = Load(path);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->format, c.expected) << c.what;
        EXPECT_NE(t->texture, nullptr) << c.what;
        t->Release();
    }
    // When R5G6B5 is refused too the creation fails with the check's code;
    // the load still hands out the registered texture.
    recorder_.adapter().refused_formats = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8,
                                           D3DFMT_R5G6B5};
    const std::u16string path = WriteFile("bmp/none.png", image_testing::PngBytes(p, true));
    D3DTexture* t = Load(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texture, nullptr);
    EXPECT_TRUE(HasLine(Lines(), ": D3DERR_NOTAVAILABLE \"" + file_testing::Utf8(path) + "\""));
    t->Release();
}

TEST_F(TextureCache, OutOfVideoMemoryFallsBackToSystemMemory) {
    const std::u16string path = Png("big.png");
    // The failure hits only the first creation, so the second attempt, in system memory, can
    // succeed.
    recorder_.FailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    D3DTexture* t = Load(path);
    EXPECT_EQ(t->pool, D3DPOOL_SYSTEMMEM);
    ASSERT_NE(t->texture, nullptr);
    D3DSURFACE_DESC d{};
    t->texture2d()->GetLevelDesc(0, &d);
    // The pool is checked on the device texture as well, since the wrapper's own field could
    // change without the texture following it.
    EXPECT_EQ(d.Pool, D3DPOOL_SYSTEMMEM);
    t->Release();

    // Blank textures take the same way out, here after the general E_OUTOFMEMORY and not the video
    // memory code.
    recorder_.FailCall("CreateTexture", E_OUTOFMEMORY, 0, 1);
    D3DTexture* blank = nullptr;
    ASSERT_EQ(D3D_CreateTexture(8, &blank, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), D3D_OK);
    EXPECT_EQ(blank->pool, D3DPOOL_SYSTEMMEM);
    blank->Release();
}

TEST_F(TextureCache, AMissingFileGivesNoTexture) {
    // A non-null start value, never dereferenced, proves that a failed load writes null to the
    // output.
    D3DTexture* t = reinterpret_cast<D3DTexture*>(1);
    const std::u16string path = tree_.Program() + u"bmp\\nothing.png";
    EXPECT_EQ(D3D_LoadTexture(path.c_str(), &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), E_FAIL);
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(HasLine(Lines(), ": E_FAIL \"" + file_testing::Utf8(path) + "\""));
    EXPECT_EQ(D3D_LoadTexture(nullptr, &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), E_FAIL);
    // A null path is logged under this exact placeholder text, so the spelling is part of the
    // check.
    EXPECT_TRUE(HasLine(Lines(), ": E_FAIL \"(NILL)\""));
}

// Kept as callers expect: an undecodable file gives S_OK and a registered
// texture that has no device texture and draws untextured.
TEST_F(TextureCache, AnUndecodableFileGivesARegisteredTextureWithoutDeviceTexture) {
    const std::u16string path = WriteFile("bmp/broken.png", Bytes(40, 0x5A));
    D3DTexture* t = Load(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texture, nullptr);
    // The path was registered but no name was set, so a missing name goes together with a failed
    // decode here.
    EXPECT_FALSE(t->name.has_value());
    EXPECT_EQ(D3DTexture::Find(path.c_str(), 0, D3DFMT_UNKNOWN), t);
    EXPECT_TRUE(HasLine(Lines(), ": D3DXERR_INVALIDDATA \"" + file_testing::Utf8(path) + "\""));
    EXPECT_TRUE(HasLine(Lines(), "D3DXGetImageInfoFromFileInMemory: not a known image format"));
    recorder_.ClearCalls();
    ASSERT_EQ(t->DrawRect({0, 0, 4, 4}, nullptr, 0xFFFFFFFFu, 0.0f), D3D_OK);
    for (const gfx::RecordedCall& c : recorder_.Calls("SetTexture"))
        EXPECT_EQ(c.Text(), "SetTexture(0, 0)");
    // Nothing to load into either.
    const Bytes png = image_testing::PngBytes(image_testing::Pattern(2, 2), true);
    // The PNG itself is valid; the call fails because this texture has no device texture to
    // receive the pixels.
    EXPECT_EQ(t->Load(png.data(), static_cast<std::uint32_t>(png.size()), nullptr), E_FAIL);
    EXPECT_TRUE(HasLine(Lines(), "D3DTexture::Load: E_FAIL"));
    t->Release();
}

TEST_F(TextureCache, TexturesLoadFromAPackedArchiveByFileKind) {
    const Bytes png = image_testing::PngBytes(image_testing::Pattern(6, 2), true);
    tree_.MountArchive("data.pak", {{u"bmp\\title.png", std::string(png.begin(), png.end())}});
    // The kind supplies folder and extension, so "title" becomes the path of the archive entry
    // bmp\title.png. The test writes no loose file of that name, so the 6 pixel width must come
    // from the archive.
    const std::u16string path = CreateFileName(GetReadKindTable(), 17, u"title");
    D3DTexture* t = Load(path);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->texture, nullptr);
    EXPECT_EQ(t->image_width, 6u);
    EXPECT_EQ(t->name, std::u16string(u"title.png"));
    t->Release();
}

// Drives the cache from a clock that moves only when a test sets now_, which makes the order of
// last use exact.
class ImageCache : public TextureCache {
protected:
    void SetUp() override {
        TextureCache::SetUp();
        HighResolutionClockSource source;
        source.frequency = 1;
        // The function captures this fixture, so it must not be called once the fixture is gone.
        source.counter = [this](std::int64_t& ticks) {
            ticks = now_;
            return true;
        };
        SetHighResolutionClockSourceForTesting(source);
        GetHighResolutionTime();  // the clock's zero
    }
    void TearDown() override {
        // The clock lets go of the fixture's function first, before the base class and then the
        // fixture itself are torn down.
        ResetHighResolutionClockForTesting();
        TextureCache::TearDown();
    }

    // Loads and lets go at once, so that the next load reads the file again.
    void LoadAt(std::int64_t time, const std::u16string& path) {
        // Set before the load, because the load marks the cache entry with the current time.
        now_ = time;
        D3DTexture* t = Load(path);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->texture, nullptr);
        // This drops the only reference and with it the registry entry. A second LoadAt of the
        // path therefore reaches the image cache and is not answered by the texture registry.
        t->Release();
    }
    // Image cache entries are keyed in lower case, unlike the upper-case keys of the texture
    // registry. The lock is held while the map is read.
    bool Cached(const std::u16string& path) {
        CCriticalSectionScope lock(D3DResourceLock);
        return D3D_GetImageCache().entries.count(Lower(path)) == 1;
    }

    std::int64_t now_ = 0;
};

// A 4x4 image is a block of 16 + 64 bytes.
constexpr std::int32_t kSmallBlock = 80;

TEST_F(ImageCache, AFullCacheEvictsTheLeastRecentlyUsedImages) {
    const std::u16string a = Png("a.png", 4, 4);
    const std::u16string b = Png("b.png", 4, 4);
    const std::u16string c = Png("c.png", 4, 4);
    // Two blocks take 160 of the 170 bytes. A third would bring it to 240, so one entry has to go;
    // b was last used at time 2 and a at time 3, so b goes.
    D3D_GetImageCache().budget = 2 * kSmallBlock + 10;
    LoadAt(1, a);
    LoadAt(2, b);
    LoadAt(3, a);  // a hit: a is now the more recent
    LoadAt(4, c);
    const D3DImageCache& cache = D3D_GetImageCache();
    EXPECT_TRUE(Cached(a));
    EXPECT_FALSE(Cached(b));
    EXPECT_TRUE(Cached(c));
    EXPECT_EQ(cache.bytes_in_use, 2 * kSmallBlock);
    // Each load is one lookup; only the second load of a finds its entry.
    EXPECT_EQ(cache.lookups, 4);
    EXPECT_EQ(cache.hits, 1);
}

TEST_F(ImageCache, AnImageLargerThanTheBudgetEmptiesTheCacheAndIsStillInserted) {
    const std::u16string a = Png("a.png", 4, 4);
    const std::u16string big = Png("big.png", 8, 8);
    // Room for one small block of 80 bytes, but not for the 8x8 image, which takes 16 + 8 * 8 * 4
    // = 272.
    D3D_GetImageCache().budget = 100;
    LoadAt(1, a);
    // A block handed out stays readable after its entry is evicted.
    D3DImageBytes held;
    std::uint32_t size = 0;
    D3D_ReadImageFileCached(held, a, size);
    ASSERT_EQ(size, static_cast<std::uint32_t>(kSmallBlock));
    LoadAt(2, big);
    EXPECT_FALSE(Cached(a));
    EXPECT_TRUE(Cached(big));
    // The sum covers entries only: the evicted block is still held here, yet its 80 bytes are no
    // longer counted.
    EXPECT_EQ(D3D_GetImageCache().bytes_in_use, 16 + 256);
    EXPECT_EQ(static_cast<const std::uint8_t*>(held.data)[0], 'T');
    held.Release();
    D3D_ClearImageCache();
    EXPECT_EQ(D3D_GetImageCache().bytes_in_use, 0);
    // Clearing resets the statistics along with the entries.
    EXPECT_EQ(D3D_GetImageCache().lookups, 0);
    EXPECT_TRUE(D3D_GetImageCache().entries.empty());
}

// A switched-off or bypassed cache is not even asked, so the lookup count stays 0. A DDS file does
// count as a lookup, but its image is not stored.
TEST_F(ImageCache, TheSettingTheBypassAndDdsFilesKeepImagesOutOfTheCache) {
    const std::u16string a = Png("a.png", 4, 4);
    D3D_EnableImageCache = false;
    LoadAt(1, a);
    D3D_EnableImageCache = true;
    // Like the switch above, the bypass is global and is undone right after its load, so that the
    // DDS load meets a working cache.
    D3D_ImageCacheBypass = 1;
    LoadAt(2, a);
    D3D_ImageCacheBypass = 0;
    EXPECT_EQ(D3D_GetImageCache().lookups, 0);
    const std::u16string dds = WriteFile(
        "bmp/d.dds",
        image_testing::DdsBytes({image_testing::Pattern(4, 4)}, image_testing::DdsKind::dxt1));
    LoadAt(3, dds);
    EXPECT_EQ(D3D_GetImageCache().lookups, 1);
    EXPECT_FALSE(Cached(dds));
}

// Both loads still give a device texture, since LoadAt insists on one. The lookups are counted but
// nothing is stored, and two loads leave a single warning line.
TEST_F(ImageCache, WithoutDecodersFilesAreUsedAsReadAndTheWarningIsLoggedOnce) {
    D3D_SetImageDecoderAvailableForTesting(false);
    LoadAt(1, Png("a.png", 4, 4));
    LoadAt(2, Png("b.png", 4, 4));
    EXPECT_TRUE(D3D_GetImageCache().entries.empty());
    EXPECT_EQ(D3D_GetImageCache().lookups, 2);
    EXPECT_EQ(CountLines(Lines(), "Warning: WIC cannot initialized. E_FAIL"), 1u);
}

// An eighth of physical memory, held between limits. 16 GiB would give 2 GiB and is cut to 512
// MiB, or to 256 MiB with the smaller address space. 2 GiB gives 256 MiB exactly, and 512 MiB
// would give 64 MiB and is raised to 128 MiB.
TEST(ImageCacheBudget, FollowsTheAddressSpaceAndPhysicalMemory) {
    constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
    EXPECT_EQ(D3D_ImageCacheBudgetFor(~0ull, 16 * GiB), 0x20000000);
    EXPECT_EQ(D3D_ImageCacheBudgetFor(0x9FFFFFFFull, 16 * GiB), 0x10000000);
    EXPECT_EQ(D3D_ImageCacheBudgetFor(~0ull, 2 * GiB), 0x10000000);  // an eighth
    EXPECT_EQ(D3D_ImageCacheBudgetFor(~0ull, GiB / 2), 0x8000000);   // at least 128 MiB
}

TEST(FormatName, UnknownFormatsHaveNoBits) {
    // Starts at -1 so that the 0 for an unknown format is seen to be written.
    std::int32_t bits = -1;
    EXPECT_STREQ(D3D_FormatName(static_cast<D3DFORMAT>(0), &bits), "Unknown");
    EXPECT_EQ(bits, 0);
    EXPECT_STREQ(D3D_FormatName(D3DFMT_A4R4G4B4, &bits), "A4R4G4B4");
    EXPECT_EQ(bits, 16);
    // The bit count is optional; a null pointer is accepted.
    EXPECT_STREQ(D3D_FormatName(D3DFMT_DXT5, nullptr), "DXT5");
}

}  // namespace

}  // namespace texture_cache_test
