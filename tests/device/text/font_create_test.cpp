// Font creation, sharing, glyph pages and the reset callback, on the
// recording back end.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ref.h"
#include "device/font_fixture.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/texture/d3d_texture.h"
#include "platform/font_raster.h"

namespace {

using device_testing::FontTest;
using device_testing::MakeFontSpec;

// Follows a font from its description to its glyph pages. Plain tests cover the pure steps:
// normalising a description, choosing page size and gamma, comparing log fonts and hashing glyph
// text. Fixture tests create fonts on a recording device, where a D3DFont is a counted handle and
// its `shared` object owns the ASCII page, the cell cache and their system-memory staging copies.
// Refused formats and failing calls must be set on recorder_ before the font is made, because
// creation is what picks the formats and builds the pages. Fonts made by a test are released by
// it.
TEST(FontNormalization, NegativeHeightWithoutWidthBecomesTwentyFourByTwelve) {
    FontSpec spec = MakeFontSpec(u"DejaVu Sans", -24, 0x401, 0, 400, 0);
    std::uint32_t drawing = 0;
    const FontSpec n = NormalizeFontDescription(spec, &drawing);
    EXPECT_EQ(n.logfont.lfHeight, 24);
    EXPECT_EQ(n.logfont.lfWidth, 12);
    EXPECT_EQ(n.logfont.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(n.flags, 0x1u);
    EXPECT_EQ(drawing, 0x400u);
}

TEST(FontNormalization, ScaleMultipliesAndTruncatesTheHeight) {
    // The height becomes 15 * 1.5 = 22.5, cut to 22. The width of 5 is given, so it is neither
    // derived nor scaled.
    FontSpec spec = MakeFontSpec(u"DejaVu Sans", -15, 0, 0, 400, NONANTIALIASED_QUALITY);
    spec.scale = 1.5f;
    spec.logfont.lfWidth = 5;
    const FontSpec n = NormalizeFontDescription(spec, nullptr);
    EXPECT_EQ(n.logfont.lfHeight, 22);
    EXPECT_EQ(n.logfont.lfWidth, 5);
    EXPECT_EQ(n.logfont.lfQuality, NONANTIALIASED_QUALITY);
    spec.logfont.lfHeight = 1;
    spec.logfont.lfWidth = 0;
    spec.scale = 0.0f;
    // Half of so small a height is 0, and a derived width is held to at least 1.
    EXPECT_EQ(NormalizeFontDescription(spec, nullptr).logfont.lfWidth, 1);
}

TEST(FontNormalization, DetectionSetsProportionalForVariablePitchFaces) {
    // Flag 0x4 asks for detection and is dropped from the result. 0x5 becomes 0x3 for the
    // variable-pitch face, as 0x2 (proportional) is added, and 0x1 for the fixed-pitch one.
    const FontSpec sans = NormalizeFontDescription(MakeFontSpec(u"DejaVu Sans", 20, 0x5), nullptr);
    EXPECT_EQ(sans.flags, 0x3u);
    const FontSpec mono =
        NormalizeFontDescription(MakeFontSpec(u"DejaVu Sans Mono", 20, 0x5), nullptr);
    EXPECT_EQ(mono.flags, 0x1u);
    // Already proportional: kept, detection bit dropped.
    EXPECT_EQ(NormalizeFontDescription(MakeFontSpec(u"DejaVu Sans Mono", 20, 0x6), nullptr).flags,
              0x2u);
}

TEST(FontNormalization, TextureSizeFollowsTheHeight) {
    struct Case {
        std::int32_t height;
        std::uint32_t flags;
        std::uint32_t size;
    };
    // The proportional flag 0x2 doubles the side, 256 to 512 at height 24, unless 0x1 asks for an
    // ASCII page as well. At height 300 both forms give 2048.
    const Case cases[] = {
        {24, 0x0, 256}, {24, 0x2, 512},   {40, 0x0, 512},   {40, 0x2, 1024},
        {24, 0x3, 256}, {300, 0x0, 2048}, {300, 0x2, 2048}, {1, 0x2, 512},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseFontTextureSize(MakeFontSpec(u"DejaVu Sans", c.height, c.flags)), c.size)
            << "height " << c.height << " flags " << c.flags;
    }
}

TEST(FontNormalization, GammaIsSixtyUpToTwentyFiveAndLinearFromThirtyFiveOrBold) {
    struct Case {
        std::int32_t height;
        std::int32_t weight;
        std::uint8_t quality;
        std::uint32_t gamma;
    };
    // Between 25 and 35 the percentage rises by 4 per unit of height: 60 + 4 * (27 - 25) = 68, and
    // 96 at 34. Where it would reach 100, at 35, it becomes 0, which means linear. Weight 600 and
    // quality 3 give 0 at any height tried here.
    const Case cases[] = {
        {12, 400, 4, 60}, {24, 400, 4, 60}, {25, 400, 4, 60}, {26, 400, 4, 64},
        {27, 400, 4, 68}, {30, 400, 4, 80}, {34, 400, 4, 96}, {35, 400, 4, 0},
        {60, 400, 4, 0},  {24, 600, 4, 0},  {24, 599, 4, 60}, {24, 400, 3, 0},
    };
    for (const Case& c : cases) {
        const FontSpec spec = MakeFontSpec(u"DejaVu Sans", c.height, 0, 0, c.weight, c.quality);
        EXPECT_EQ(FontGammaPercent(spec.logfont), c.gamma)
            << "height " << c.height << " weight " << c.weight;
    }
}

TEST(FontNormalization, LogFontComparisonIgnoresQualityButNotFaceCase) {
    const FontSpec a = MakeFontSpec(u"DejaVu Sans", 20, 0);
    FontSpec b = a;
    // Quality, pitch and output precision may all differ and the fonts still count as the same;
    // the face name is compared case by case, and the character set counts too.
    b.logfont.lfQuality = NONANTIALIASED_QUALITY;
    b.logfont.lfPitchAndFamily = 0x22;
    b.logfont.lfOutPrecision = 7;
    EXPECT_TRUE(SameLogFont(a.logfont, b.logfont));
    b.logfont.lfFaceName[0] = u'd';
    EXPECT_FALSE(SameLogFont(a.logfont, b.logfont));
    b = a;
    b.logfont.lfCharSet = 128;
    EXPECT_FALSE(SameLogFont(a.logfont, b.logfont));
}

TEST_F(FontTest, FontsOfOneDescriptionShareTheirGlyphs) {
    const FontSpec spec = MakeFontSpec(u"DejaVu Sans", -24, 0x3);
    D3DFont* a = MakeFont(spec);
    D3DFont* b = MakeFont(spec);
    ASSERT_TRUE(a && b);
    // The two handles are separate objects with their own counts; what they share is the glyph
    // object behind them.
    EXPECT_EQ(a->shared, b->shared);
    EXPECT_EQ(a->shared->texture_width, 256u);
    // A smaller page is served by the same object, a larger one is not.
    D3DFont* small = MakeFont(spec, 128);
    D3DFont* large = MakeFont(spec, 512);
    EXPECT_EQ(small->shared, a->shared);
    EXPECT_NE(large->shared, a->shared);
    EXPECT_EQ(large->shared->texture_width, 512u);
    // Antialiasing is part of what is shared.
    D3DFont* mono = MakeFont(MakeFontSpec(u"DejaVu Sans", -24, 0x3, 0, 400, 3));
    EXPECT_NE(mono->shared, a->shared);
    // Quality 3 yields hint 1 and the default quality hint 4, so the two sets of glyphs cannot
    // live in one object.
    EXPECT_EQ(mono->shared->rendering_hint, 1);
    EXPECT_EQ(a->shared->rendering_hint, 4);
    // Each handle holds a single reference of its own, so one release brings it to 0 even while
    // other fonts use the same glyphs.
    for (D3DFont* f : {a, b, small, large, mono})
        EXPECT_EQ(f->Release(), 0);
}

TEST_F(FontTest, DrawingFlagsAndDefaultStateComeWithTheFont) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x2000103));
    ASSERT_TRUE(font);
    // 0x2000103 is split in two: 0x2000100 stays on the handle as drawing flags and 0x3 goes into
    // the shared description. Fonts that differ in drawing flags alone therefore have equal
    // descriptions.
    EXPECT_EQ(font->flags, 0x2000100u);
    EXPECT_EQ(font->shared->description.flags, 0x3u);
    EXPECT_EQ(font->colour, 0xFFFFFFFFu);
    EXPECT_EQ(font->pending_colour, 0u);
    EXPECT_EQ(font->current_colour, 0xFFFFFFFFu);
    EXPECT_FALSE(font->user_icon);
    EXPECT_EQ(font->scale.x, 1.0f);
    EXPECT_EQ(font->scale.y, 1.0f);
    font->Release();
}

TEST_F(FontTest, AnsiFontWithAsciiPageHasNoCellCache) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x3));
    ASSERT_TRUE(font);
    const D3DFont::SSharedObject& s = *font->shared;
    ASSERT_TRUE(s.ascii_texture);
    ASSERT_TRUE(s.ascii_staging);
    // With character set 0 the ASCII page is enough; the same kind of font with character set 128
    // gets a cell cache too.
    EXPECT_FALSE(s.cache_texture);
    EXPECT_EQ(s.ascii_texture->name, u"ANSI:DejaVu Sans(24)");
    EXPECT_EQ(s.ascii_staging->name, u"ANSI(Tmp):DejaVu Sans(24)");
    EXPECT_EQ(s.ascii_texture->pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(s.ascii_staging->pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(GlyphPageFormat(s.ascii_texture), D3DFMT_A8L8);
    // Every printable character has a cell on the page, none overlapping.
    const std::uint32_t side = s.ascii_texture->texture_width;
    // Index i stands for character i + 0x20, so the table begins at the space.
    for (std::size_t i = 0; i < s.ascii.size(); ++i) {
        const RECT& r = s.ascii[i];
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, static_cast<std::int32_t>(side));
        EXPECT_LE(r.bottom, static_cast<std::int32_t>(side));
        EXPECT_GT(r.right - r.left, 2) << "character " << i + 0x20;
        // Comparing with earlier entries alone still covers each pair once. The right and bottom
        // edges are exclusive, so cells that touch count as apart.
        for (std::size_t j = 0; j < i; ++j) {
            const RECT& o = s.ascii[j];
            const bool apart =
                r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
    EXPECT_EQ(s.default_advance, 24);
    EXPECT_GE(s.cell_height, 28);
    font->Release();
}

TEST_F(FontTest, CellCacheSizesFollowTheFont) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans Mono", 24, 0x1, 128), 256);
    ASSERT_TRUE(font);
    const D3DFont::SSharedObject& s = *font->shared;
    ASSERT_TRUE(s.ascii_texture);
    ASSERT_TRUE(s.cache_texture);
    // The width of 12 in the name was derived as half the height of 24.
    EXPECT_EQ(s.cache_texture->name, u"SJIS:DejaVu Sans Mono(12,24)");
    EXPECT_EQ(s.cache_staging->name, u"SJIS(Tmp):DejaVu Sans Mono(12,24)");
    EXPECT_EQ(s.cache_texture->texture_width, 256u);
    EXPECT_EQ(s.default_advance, 24);
    EXPECT_EQ(s.cell_width, 24);  // the widest character is narrower than the em
    EXPECT_EQ(s.line_height, s.cell_height);
    // Whole cells only: 256 / 24 gives 10 columns, and the 16 texels left over stay unused.
    EXPECT_EQ(s.cell_count, (256u / s.cell_height) * (256u / s.cell_width));
    EXPECT_EQ(s.cells.size(), s.cell_count);
    font->Release();

    // Bold adds one to the advance; italic widens the cell.
    D3DFont* bold = MakeFont(MakeFontSpec(u"DejaVu Sans Mono", 24, 0x1, 128, 700));
    // 24 + 1 = 25.
    EXPECT_EQ(bold->shared->default_advance, 25);
    FontSpec italic_spec = MakeFontSpec(u"DejaVu Sans Mono", 24, 0x1, 128);
    italic_spec.logfont.lfItalic = 1;
    D3DFont* italic = MakeFont(italic_spec);
    EXPECT_GT(italic->shared->cell_width, 24);
    bold->Release();
    italic->Release();
}

TEST_F(FontTest, FontWithoutAsciiPageStillMeasuresAsciiAtTheOrigin) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x2));
    ASSERT_TRUE(font);
    const D3DFont::SSharedObject& s = *font->shared;
    EXPECT_FALSE(s.ascii_texture);
    ASSERT_TRUE(s.cache_texture);
    // Without a page these rectangles carry sizes rather than positions, which is why they all
    // start at the origin.
    for (const RECT& r : s.ascii) {
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_GT(r.bottom, 0);
    }
    EXPECT_EQ(s.texture_width, 512u);
    font->Release();
}

class FontA8Test : public FontTest {
protected:
    void SetUpDevice() override {
        // The capability has to be in place before the device is made, hence the override of the
        // device step rather than a line in the test.
        recorder_.adapter().caps.PrimitiveMiscCaps |= D3DPMISCCAPS_PERSTAGECONSTANT;
        MakeOwnerWithDevice();
    }
};

TEST_F(FontA8Test, DevicesWithStageConstantsGetAlphaOnlyPages) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 16, 0x3));
    ASSERT_TRUE(font && font->shared->ascii_texture);
    EXPECT_EQ(GlyphPageFormat(font->shared->ascii_texture), D3DFMT_A8);
    font->Release();
}

TEST_F(FontTest, RefusedFormatsFallThroughTheList) {
    // Set before the font is made, so the first choice for antialiased glyphs is already refused
    // when formats are picked.
    recorder_.adapter().refused_formats = {D3DFMT_A8L8};
    D3DFont* aa = MakeFont(MakeFontSpec(u"DejaVu Sans", 16, 0x3));
    ASSERT_TRUE(aa && aa->shared->ascii_texture);
    // A4L4 is not offered by our devices either: A4R4G4B4 is next.
    EXPECT_EQ(GlyphPageFormat(aa->shared->ascii_texture), D3DFMT_A4R4G4B4);
    aa->Release();
    // A font without antialiasing asks for A4L4 first: passed over as well.
    D3DFont* plain =
        MakeFont(MakeFontSpec(u"DejaVu Sans", 16, 0x3, 0, 400, NONANTIALIASED_QUALITY));
    ASSERT_TRUE(plain && plain->shared->ascii_texture);
    EXPECT_EQ(GlyphPageFormat(plain->shared->ascii_texture), D3DFMT_A4R4G4B4);
    plain->Release();
    // Formats the device lacks are asked about, not tried and reported.
    for (const std::u16string& line : LogLines())
        EXPECT_EQ(line.find(u"D3DTexture::Create"), std::u16string::npos);
}

TEST_F(FontTest, StagingFailureFallsBackToOneDynamicTexture) {
    // The default page is made, its system-memory copy is not: one dynamic
    // page is written directly.
    recorder_.FailCall("CreateTexture", D3DERR_NOTAVAILABLE, 1, 1);
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 16, 0x3));
    ASSERT_TRUE(font && font->shared->ascii_texture);
    // A missing staging page is not an error: glyphs then go straight into the dynamic texture.
    // The fallback changes the usage, while the format stays the first choice.
    EXPECT_FALSE(font->shared->ascii_staging);
    EXPECT_EQ(font->shared->ascii_texture->usage, D3DUSAGE_DYNAMIC);
    EXPECT_EQ(GlyphPageFormat(font->shared->ascii_texture), D3DFMT_A8L8);
    font->Release();
}

TEST_F(FontTest, CellCacheTextureFailureFailsCreationAndIsLogged) {
    recorder_.FailCall("CreateTexture", E_OUTOFMEMORY);
    D3DFont* font = nullptr;
    // Called directly because the result code itself is under test, and a failed creation still
    // has to hand out a font.
    const HRESULT hr = D3D_CreateFont(MakeFontSpec(u"DejaVu Sans", 16, 0x2), &font, 0);
    EXPECT_TRUE(FAILED(hr));
    ASSERT_TRUE(font);  // handed out anyway; the caller releases it
    ASSERT_TRUE(font->shared);
    EXPECT_FALSE(font->shared->cache_texture);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 tests for a prefix: it returns 0 only when the line begins with this
    // text.
    EXPECT_EQ(lines.back().rfind(u"D3DFont::Create: ", 0), 0u);

    // The failed object is not offered for sharing.
    recorder_.ClearFailures();
    // The failed font is still held here, so its glyph object is alive and the new one cannot
    // happen to get the same address.
    D3DFont* again = MakeFont(MakeFontSpec(u"DejaVu Sans", 16, 0x2));
    EXPECT_NE(again->shared, font->shared);
    EXPECT_TRUE(again->shared->cache_texture);
    font->Release();
    again->Release();
}

TEST_F(FontTest, AsciiPageFailureLeavesTheFontWithTheCellCache) {
    // Writing the ASCII page fails: the page goes, the cell cache is made.
    recorder_.FailCall("LockRect", E_FAIL, 0, 1);
    // The counts above let no LockRect through first and fail one, so it is the ASCII page that is
    // hit and the cell cache made afterwards is not.
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 16, 0x3));
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->shared->ascii_texture);
    EXPECT_FALSE(font->shared->ascii_staging);
    EXPECT_TRUE(font->shared->cache_texture);
    EXPECT_EQ(font->shared->ascii[0].left, 0);  // the table at the origin
    font->Release();
}

TEST_F(FontTest, UnusableHeightsFailCleanly) {
    // INT32_MIN is the awkward one: its positive counterpart does not fit in 32 bits, so making
    // the height positive by plain negation would overflow.
    for (const std::int32_t height : {0, 100000, INT32_MIN}) {
        D3DFont* font = nullptr;
        EXPECT_TRUE(FAILED(D3D_CreateFont(MakeFontSpec(u"DejaVu Sans", height, 0x3), &font, 0)))
            << height;
        ASSERT_TRUE(font);
        // Its glyph object has no pages: drawing and measuring do nothing.
        const std::u16string text = u"a\u00E9";
        EXPECT_EQ(D3DFont::Draw(font->shared.get(), 0, 0, nullptr, 0, text.data(),
                                text.data() + text.size(), nullptr, 0, 0xFFFFFFFF, nullptr, nullptr,
                                nullptr),
                  S_OK);
        // Starts at -1 so that a call that leaves the width unwritten is told from one that
        // reports 0.
        std::int32_t w = -1;
        D3DFont::GetTextExtent(font->shared.get(), text.data(), text.data() + text.size(), nullptr,
                               0, &w, nullptr, nullptr);
        EXPECT_EQ(w, 0);
        font->Release();
    }
    EXPECT_TRUE(recorder_.Calls("DrawPrimitiveUP").empty());
}

TEST_F(FontTest, CellsAreReplacedInTheOrderTheyWereRasterised) {
    // A 64-pixel page holds two cells of this font.
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x2), 64);
    ASSERT_TRUE(font);
    D3DFont::SSharedObject& s = *font->shared;
    // One column of two rows: the second cell, checked at the end, sits at left 0 and one cell
    // height down.
    ASSERT_EQ(s.cell_count, 2u);
    const int alpha = s.FindOrRasterizeGlyph(u"\u03B1", 1);
    const int beta = s.FindOrRasterizeGlyph(u"\u03B2", 1);
    ASSERT_EQ(alpha, 0);
    ASSERT_EQ(beta, 1);
    // Rasterising writes the staging page; the flag marks that the drawn texture is behind it and
    // needs an upload.
    EXPECT_TRUE(s.cache_dirty);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.FindOrRasterizeGlyph(u"\u03B1", 1), alpha);
    // The first one drawn goes first, however often it was used since.
    EXPECT_EQ(s.FindOrRasterizeGlyph(u"\u03B3", 1), alpha);
    EXPECT_EQ(s.cells[0].text, u"\u03B3");
    // The replacement moves on in a circle: gamma took cell 0 from alpha, so delta takes cell 1
    // from beta.
    EXPECT_EQ(s.FindOrRasterizeGlyph(u"\u03B4", 1), beta);
    EXPECT_EQ(s.cells[1].hash, GlyphTextHash(u"\u03B4"));
    EXPECT_EQ(s.cells[1].rect.left, 0);
    EXPECT_EQ(s.cells[1].rect.top, s.cell_height);
    font->Release();
}

TEST_F(FontTest, CellAdvancesFollowTheGlyphRules) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x2));
    ASSERT_TRUE(font);
    D3DFont::SSharedObject& s = *font->shared;
    const auto advance_of = [&](std::u16string_view text) {
        const int cell =
            s.FindOrRasterizeGlyph(text.data(), static_cast<std::uint32_t>(text.size()));
        EXPECT_GE(cell, 0);
        return cell < 0 ? -1.0f : s.cells[static_cast<std::size_t>(cell)].advance;
    };
    // A single character advances by its own width (the layout margins
    // taken off), never more than the full advance.
    const float i = advance_of(u"i");
    // A range instead of one number, since the exact width depends on the rasteriser; the upper
    // bound is well under the full advance of 24.
    EXPECT_GT(i, 3.0f);
    EXPECT_LT(i, 10.0f);
    // A longer grapheme keeps its layout margins, held to the default advance.
    EXPECT_NEAR(advance_of(u"e\u0301") - advance_of(u"e"), 8.0f, 1.0f);
    // Two wide letters measure more than the limit and are cut to the default advance.
    EXPECT_EQ(advance_of(u"WW"), 24.0f);
    // Proportional blanks: their measured width, held to the default advance.
    EXPECT_LE(advance_of(u" "), 24.0f);
    EXPECT_GT(advance_of(u" "), 6.0f);
    font->Release();

    D3DFont* mono = MakeFont(MakeFontSpec(u"DejaVu Sans Mono", 24, 0x0, 128));
    D3DFont::SSharedObject& m = *mono->shared;
    const int blank = m.FindOrRasterizeGlyph(u" ", 1);
    ASSERT_GE(blank, 0);
    // In a font without the proportional flag a blank takes half the height, 12 of 24, and a tab
    // the full 24.
    EXPECT_EQ(m.cells[static_cast<std::size_t>(blank)].advance, 12.0f);
    const int tab = m.FindOrRasterizeGlyph(u"\t", 1);
    EXPECT_EQ(m.cells[static_cast<std::size_t>(tab)].advance, 24.0f);
    mono->Release();
}

TEST_F(FontTest, ALoneBlankTakesTheWidthItTakesInsideAString) {
    // Text drawn glyph by glyph must space its words as text laid out in one
    // piece does: a blank's cell advance is what the blank adds to a string.
    for (const std::int32_t height : {16, 24, 27, 40}) {
        SCOPED_TRACE(height);
        D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", height, 0x2));
        ASSERT_TRUE(font);
        D3DFont::SSharedObject& s = *font->shared;
        // The GDI font is built from the normalised description kept in the shared object, so the
        // strings are measured at the same height and width as the cells.
        const D3DFontGdiFont gdi = D3DFont::GetGdiFont(s.description.logfont);
        ASSERT_TRUE(gdi.font);
        platform::text_box with{};
        platform::text_box without{};
        // Both strings carry the same layout margins, so the subtraction below cancels them and
        // leaves what the blank adds.
        ASSERT_EQ(gdi.font->measure_string(u"a a", platform::text_render::antialias, &with),
                  platform::raster_status::ok);
        ASSERT_EQ(gdi.font->measure_string(u"aa", platform::text_render::antialias, &without),
                  platform::raster_status::ok);
        const int blank = s.FindOrRasterizeGlyph(u" ", 1);
        ASSERT_GE(blank, 0);
        // The advance is a whole number, so the measured difference is rounded down before the
        // comparison.
        EXPECT_EQ(s.cells[static_cast<std::size_t>(blank)].advance,
                  std::floor(with.width - without.width));
        // And about as wide as a narrow letter, not as a wide one.
        const int i = s.FindOrRasterizeGlyph(u"i", 1);
        ASSERT_GE(i, 0);
        EXPECT_LE(s.cells[static_cast<std::size_t>(blank)].advance,
                  s.cells[static_cast<std::size_t>(i)].advance + 2.0f);
        font->Release();
    }
}

TEST_F(FontTest, RasterisedGlyphsReachTheStagingPage) {
    D3DFont* font = MakeFont(MakeFontSpec(u"DejaVu Sans", 24, 0x2), 256);
    ASSERT_TRUE(font);
    D3DFont::SSharedObject& s = *font->shared;
    const int cell = s.FindOrRasterizeGlyph(u"W", 1);
    ASSERT_GE(cell, 0);
    // The glyph is looked for in the staging copy because rasterising writes there first; the
    // drawn page gets it with a later upload.
    gfx::Texture* staging = s.cache_staging->texture2d();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const RECT r = s.cells[static_cast<std::size_t>(cell)].rect;
    int covered = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        // Rows are stepped by the locked pitch, which may be larger than the width times two. A
        // texel is two bytes, low byte first, so luminance is the low half and alpha the high
        // half.
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
        for (int x = r.left; x < r.right; ++x) {
            const std::uint16_t texel =
                static_cast<std::uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
            if (texel != 0) {
                ++covered;
                EXPECT_EQ(texel & 0xFF, 0xFF);   // luminance white
                EXPECT_EQ((texel >> 8) & 3, 3);  // alpha a * 4 + 3
            }
        }
    }
    staging->UnlockRect(0);
    // The loop checks only texels that are set, so an empty cell would pass it; this count makes
    // such a cell fail.
    EXPECT_GT(covered, 30);
    font->Release();
}

TEST_F(FontTest, RestoreUploadsEveryLivePage) {
    D3DFont* a = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x3));
    // The different character set keeps this font from sharing with a, and gives it a cell cache
    // next to its ASCII page.
    D3DFont* b = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x3, 128));
    ASSERT_TRUE(a && b);
    // Set by hand, as no glyph has been rasterised, so that the restore can be seen to clear it.
    b->shared->cache_dirty = true;
    // The bytes of a's ASCII page, read back through system memory.
    const auto page_bytes = [&] {
        std::vector<std::uint8_t> bytes;
        gfx::Device* device = g_D3DApplication->device;
        gfx::Surface* level = nullptr;
        gfx::Surface* copy = nullptr;
        D3DSURFACE_DESC d{};
        D3DLOCKED_RECT locked{};
        // The chain stops at the first step that fails and leaves the vector empty, which the
        // caller asserts against. The surfaces start as null, so the releases below cover
        // whichever were obtained.
        if (SUCCEEDED(a->shared->ascii_texture->texture2d()->GetSurfaceLevel(0, &level)) &&
            SUCCEEDED(level->GetDesc(&d)) &&
            SUCCEEDED(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format,
                                                          D3DPOOL_SYSTEMMEM, &copy)) &&
            SUCCEEDED(device->GetRenderTargetData(level, copy)) &&
            SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            const auto* p = static_cast<const std::uint8_t*>(locked.pBits);
            bytes.assign(p, p + std::size_t(locked.Pitch) * d.Height);
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
        if (level)
            level->Release();
        return bytes;
    };
    const std::vector<std::uint8_t> drawn = page_bytes();
    ASSERT_FALSE(drawn.empty());
    // A page of nothing but zeros would look the same after the wipe, and the final comparison
    // would prove nothing.
    ASSERT_NE(std::count(drawn.begin(), drawn.end(), 0), static_cast<std::ptrdiff_t>(drawn.size()));
    // A reset leaves the default-pool pages empty.
    ASSERT_EQ(a->shared->ascii_texture->ColorFill(nullptr, 0), D3D_OK);
    // Uploads made while the fonts were created must not count towards the three expected below.
    recorder_.ClearCalls();
    RestoreFontTextures(0, 0, nullptr);
    // a: the ASCII page; b: the ASCII page and the cell cache.
    EXPECT_EQ(recorder_.Calls("UpdateTexture").size(), 3u);
    EXPECT_FALSE(b->shared->cache_dirty);
    EXPECT_TRUE(page_bytes() == drawn);
    a->Release();
    b->Release();
}

TEST_F(FontTest, DestroyAllFontsLeavesEachFontToItsHolderAndDropsItsPages) {
    // One font held by a Ref that outlives the teardown, one by its creator:
    // neither loses its reference, so the holders' own releases free them
    // (under AddressSanitizer a release of freed memory would fail here).
    Ref<D3DFont> held = Ref<D3DFont>::adopt(MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x3)));
    D3DFont* raw = MakeFont(MakeFontSpec(u"DejaVu Sans", 20, 0x3));
    ASSERT_TRUE(held && raw);
    DestroyAllFonts();
    // The teardown drops the pages but takes no reference away, so the holders' own releases still
    // balance.
    EXPECT_EQ(held->reference_count, 1);
    EXPECT_EQ(raw->reference_count, 1);
    EXPECT_FALSE(held->shared);
    EXPECT_FALSE(raw->shared);
    {
        CCriticalSectionScope lock(FontGlobals().font_lock);
        // The fonts stay registered after the teardown; it is their final release that takes them
        // off the list, as the last check shows.
        EXPECT_EQ(FontGlobals().fonts.size(), 2u);
    }
    // Drawing without pages draws nothing and succeeds.
    const std::u16string text = u"x";
    // The glyph object passed here is null by now, and Draw has to accept that.
    EXPECT_EQ(
        D3DFont::Draw(held->shared.get(), 0, 0, nullptr, 0, text.data(), text.data() + text.size(),
                      nullptr, 0, 0xFFFFFFFF, nullptr, nullptr, nullptr),
        S_OK);
    // The raw handle and the Ref each give back their one reference, in either order, since
    // neither font depends on the other.
    EXPECT_EQ(raw->Release(), 0);
    held.reset();
    CCriticalSectionScope lock(FontGlobals().font_lock);
    EXPECT_TRUE(FontGlobals().fonts.empty());
}

TEST_F(FontTest, AssigningTheSheetToItselfChangesNothing) {
    D3DFont_UserIcon fresh;
    fresh.cells_across = 4;
    D3DFont_UserIcon& sheet = AssignUserIcon(fresh);
    // The argument is the stored sheet itself. An assignment that cleared the target before
    // copying would lose the 4 read below.
    D3DFont_UserIcon& same = AssignUserIcon(sheet);
    EXPECT_EQ(&same, &sheet);
    EXPECT_EQ(same.cells_across, 4u);
}

TEST_F(FontTest, AssigningTheHeldTextureKeepsItAlive) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3D_CreateTexture(16, &texture, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), S_OK);
    D3DFont_UserIcon first;
    first.texture = texture;  // the record's one reference
    first.cells_across = 2;
    D3DFont_UserIcon& sheet = AssignUserIcon(first);
    // The assignment moves the reference: the source pointer is set to null so that two records
    // never own the same one.
    EXPECT_EQ(first.texture, nullptr);
    EXPECT_EQ(sheet.texture, texture);

    // A second record needs a reference of its own, which brings the count to 2.
    texture->AddRef();
    D3DFont_UserIcon second;
    second.texture = texture;
    second.cells_across = 3;
    AssignUserIcon(second);
    EXPECT_EQ(sheet.texture, texture);
    // The sheet gave up its old reference and took over the new one: 2 - 1 = 1, with the texture
    // alive throughout.
    EXPECT_EQ(texture->reference_count, 1);
    EXPECT_EQ(sheet.cells_across, 3u);
    ClearDefaultUserIcon();
    EXPECT_EQ(sheet.texture, nullptr);
    EXPECT_EQ(sheet.cells_across, 16u);
    EXPECT_EQ(sheet.cell_size, 16u);
}

TEST(FontGdiplus, StatusNamesFollowTheStatusNumbers) {
    EXPECT_STREQ(GDIPLUS::StatusName(1), "Generic Error");
    EXPECT_STREQ(GDIPLUS::StatusName(3), "Out Of Memory");
    EXPECT_STREQ(GDIPLUS::StatusName(14), "Font Family Not Found");
    EXPECT_STREQ(GDIPLUS::StatusName(21), "Profile Not Found");
    // Names exist for 1 to 21. Both neighbours of that range, 0 and 22, are asked for so that an
    // index off by one shows.
    EXPECT_STREQ(GDIPLUS::StatusName(0), "Unknown Status");
    EXPECT_STREQ(GDIPLUS::StatusName(22), "Unknown Status");
}

TEST(FontHash, GlyphHashIsFnv1aOverUtf16Bytes) {
    // No text means no rounds, so the result is the starting value unchanged.
    EXPECT_EQ(GlyphTextHash(u""), 0x811C9DC5u);
    // "a" is the bytes 61 00.
    std::uint32_t h = 0x811C9DC5u;
    for (std::uint32_t byte : {0x61u, 0x00u}) {
        h ^= byte;
        h *= 0x01000193u;
    }
    EXPECT_EQ(GlyphTextHash(u"a"), h);
    // As bytes these are 00 01 and 01 00: the same two values in a different order, so both bytes
    // and their order must enter the hash.
    EXPECT_NE(GlyphTextHash(u"\u0100"), GlyphTextHash(u"\u0001"));
}

}  // namespace
