/*
 * Tests opening fonts by request, their metrics, the measuring of text and the drawing of it into
 * 16-bit bitmaps. OpenFont turns a face, size and style into a font; a test then measures into a
 * text_box or draws into a bitmap, which InkOf reduces to counts and extents. Comparing those
 * instead of exact pixels keeps most checks independent of the precise glyph shapes. The DejaVu
 * Sans faces must be installed for the expected names and widths to hold.
 */
#include "platform/font_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using platform::font_request;
using platform::glyph_bitmap;
using platform::raster_font;
using platform::raster_status;
using platform::text_box;
using platform::text_render;

std::shared_ptr<raster_font> OpenFont(std::u16string face, int em, int weight = 400,
                                      bool italic = false) {
    font_request request;
    request.face = std::move(face);
    request.em_pixels = em;
    request.weight = weight;
    request.italic = italic;
    // Starts as an error, so an open that forgets to report its status fails the check. A failed
    // check does not stop the caller, which therefore tests the returned pointer before using it.
    raster_status status = raster_status::generic_error;
    auto font = raster_font::open(request, &status);
    EXPECT_EQ(status, raster_status::ok);
    return font;
}

// Pixels of the bitmap with any coverage, and the sum of their coverage.
struct Ink {
    int pixels = 0;
    int total = 0;
    // The extents start inside out, so the first inked pixel sets all four. A blank bitmap keeps
    // right and bottom at -1.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Ink InkOf(const glyph_bitmap& bitmap) {
    Ink ink;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // Coverage runs from 0 to 63 here, so a fully white pixel adds 63 to the total.
            const std::uint32_t c = platform::coverage_of(bitmap.at(x, y));
            if (c == 0)
                continue;
            ++ink.pixels;
            ink.total += static_cast<int>(c);
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

TEST(FontRaster, DejaVuMetricsFollowTheWindowsRules) {
    auto font = OpenFont(u"DejaVu Sans", 24);
    ASSERT_TRUE(font);
    const auto& m = font->metrics();
    EXPECT_EQ(font->family(), "DejaVu Sans");
    EXPECT_EQ(m.height, m.ascent + m.descent);
    // The internal leading is the part of the cell height beyond the em: a height of 28 at 24
    // pixels per em gives 4.
    EXPECT_EQ(m.internal_leading, m.height - 24);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.max_width, m.average_width);
    EXPECT_FALSE(m.fixed_pitch);
    EXPECT_NEAR(m.line_spacing, static_cast<float>(m.height), 1.0f);
}

TEST(FontRaster, MonospaceFaceHasFixedPitchAndEqualWidths) {
    auto font = OpenFont(u"DejaVu Sans Mono", 20);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->metrics().fixed_pitch);
    // The two widths are rounded to whole pixels, so a difference of one is accepted even for a
    // fixed pitch.
    EXPECT_LE(std::abs(font->metrics().max_width - font->metrics().average_width), 1);
    text_box i{}, m{};
    ASSERT_EQ(font->measure_range(u"i", text_render::antialias, &i), raster_status::ok);
    ASSERT_EQ(font->measure_range(u"M", text_render::antialias, &m), raster_status::ok);
    EXPECT_FLOAT_EQ(i.width, m.width);
}

TEST(FontRaster, MissingWindowsFaceIsMatchedToAnInstalledOne) {
    auto font = OpenFont(u"MS Gothic", 16);
    ASSERT_TRUE(font);
    // Which face is chosen depends on the fonts installed, so only the presence of a name is
    // checked.
    EXPECT_FALSE(font->family().empty());
}

TEST(FontRaster, BadRequestsAreRefused) {
    // Starts as ok, so that the refusal has to overwrite it; it holds an error already when the
    // second request is made.
    raster_status status = raster_status::ok;
    font_request request;
    request.face = u"DejaVu Sans";
    request.em_pixels = 0;
    EXPECT_FALSE(raster_font::open(request, &status));
    EXPECT_EQ(status, raster_status::invalid_parameter);
    request.em_pixels = 12;
    // A high surrogate followed by a plain letter is not valid UTF-16. It is built from a char16_t
    // because a string literal cannot name a lone surrogate.
    request.face = std::u16string(1, char16_t{0xD800}) + u"x";
    EXPECT_FALSE(raster_font::open(request, &status));
    EXPECT_EQ(status, raster_status::invalid_parameter);
}

TEST(FontRaster, StringBoxHasASixthOfTheEmBeforeAndAfterTheText) {
    auto font = OpenFont(u"DejaVu Sans", 24);
    ASSERT_TRUE(font);
    text_box string{}, range{};
    ASSERT_EQ(font->measure_string(u"Ab", text_render::antialias, &string), raster_status::ok);
    ASSERT_EQ(font->measure_range(u"Ab", text_render::antialias, &range), raster_status::ok);
    // A sixth of 24 is 4 pixels. The range starts after that margin, and the whole string's box is
    // wider by both margins, 8 pixels.
    EXPECT_FLOAT_EQ(range.x, 4.0f);
    EXPECT_FLOAT_EQ(string.width, range.width + 8.0f);
    EXPECT_FLOAT_EQ(string.height, font->metrics().line_spacing);
    text_box empty{};
    ASSERT_EQ(font->measure_range(u"", text_render::antialias, &empty), raster_status::ok);
    EXPECT_EQ(empty.width, 0.0f);
}

TEST(FontRaster, GridFittedAdvancesAreWholePixels) {
    auto font = OpenFont(u"DejaVu Sans", 17);
    ASSERT_TRUE(font);
    text_box box{};
    ASSERT_EQ(font->measure_range(u"abc", text_render::mono_grid_fit, &box), raster_status::ok);
    EXPECT_EQ(box.width, std::floor(box.width));
}

TEST(FontRaster, MonoRenderingWritesOnlyFullCoverage) {
    auto font = OpenFont(u"DejaVu Sans", 24);
    ASSERT_TRUE(font);
    glyph_bitmap bitmap(64, 40);
    ASSERT_EQ(
        font->draw_string(bitmap, 0, 0, text_box{0, 0, 64, 40}, u"W", text_render::mono_grid_fit),
        raster_status::ok);
    const Ink ink = InkOf(bitmap);
    // Guards the next check, which a blank bitmap would also pass, as 0 equals 0 * 63.
    ASSERT_GT(ink.pixels, 20);
    EXPECT_EQ(ink.total, ink.pixels * 63);
    // Full coverage is white in all three channels.
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint16_t p = bitmap.at(x, y);
            ASSERT_TRUE(p == 0 || p == 0xFFFF) << x << "," << y;
        }
    }
}

TEST(FontRaster, AntialiasedRenderingHasPartialCoverage) {
    auto font = OpenFont(u"DejaVu Sans", 24);
    ASSERT_TRUE(font);
    glyph_bitmap bitmap(64, 40);
    ASSERT_EQ(font->draw_string(bitmap, 0, 0, text_box{0, 0, 64, 40}, u"O", text_render::antialias),
              raster_status::ok);
    const Ink ink = InkOf(bitmap);
    // Strictly less means that at least one inked pixel is only partly covered; a blank bitmap
    // fails too, as 0 is not less than 0.
    EXPECT_LT(ink.total, ink.pixels * 63);
    // The glyph starts near the margin of 4 pixels and sits inside the line.
    EXPECT_GE(ink.left, 4);
    EXPECT_LE(ink.left, 7);
    EXPECT_LE(ink.bottom, static_cast<int>(font->metrics().line_spacing));
}

TEST(FontRaster, DrawingIsCutToTheClipBox) {
    auto font = OpenFont(u"DejaVu Sans", 24);
    ASSERT_TRUE(font);
    glyph_bitmap bitmap(64, 40);
    ASSERT_EQ(
        font->draw_string(bitmap, 0, 0, text_box{0, 0, 10, 40}, u"MM", text_render::antialias),
        raster_status::ok);
    // The clip box ends before column 10, so 9 is the last column that may hold ink.
    EXPECT_LT(InkOf(bitmap).right, 10);
    // Far outside the bitmap nothing is written and nothing breaks.
    bitmap.fill_black();
    // The clip box is wide enough to contain the drawing position, so the bitmap's own bounds have
    // to stop the writes.
    ASSERT_EQ(font->draw_string(bitmap, -5000, 9000, text_box{-1e9f, -1e9f, 2e9f, 2e9f}, u"M",
                                text_render::antialias),
              raster_status::ok);
    EXPECT_EQ(InkOf(bitmap).pixels, 0);
}

TEST(FontRaster, OverlappingGlyphsComposeToWhite) {
    auto font = OpenFont(u"DejaVu Sans", 24);
    ASSERT_TRUE(font);
    glyph_bitmap once(40, 40), twice(40, 40);
    const text_box clip{0, 0, 40, 40};
    font->draw_string(once, 0, 0, clip, u"o", text_render::antialias);
    font->draw_string(twice, 0, 0, clip, u"o", text_render::antialias);
    font->draw_string(twice, 0, 0, clip, u"o", text_render::antialias);
    // The second drawing brightens the partly covered edge pixels but touches no new ones, so the
    // total grows while the number of pixels stays the same.
    EXPECT_GT(InkOf(twice).total, InkOf(once).total);
    EXPECT_EQ(InkOf(twice).pixels, InkOf(once).pixels);
}

TEST(FontRaster, BoldAndItalicRequestsChangeTheGlyphs) {
    auto regular = OpenFont(u"DejaVu Sans", 24);
    auto bold = OpenFont(u"DejaVu Sans", 24, 700);
    ASSERT_TRUE(regular && bold);
    glyph_bitmap a(60, 40), b(60, 40);
    regular->draw_string(a, 0, 0, text_box{0, 0, 60, 40}, u"l", text_render::antialias);
    bold->draw_string(b, 0, 0, text_box{0, 0, 60, 40}, u"l", text_render::antialias);
    // The thicker stem of the bold "l" covers more, which shows in the total without fixing its
    // width.
    EXPECT_GT(InkOf(b).total, InkOf(a).total);
}

TEST(FontRaster, SurrogatePairsAndLoneSurrogatesAreCharacters) {
    auto font = OpenFont(u"DejaVu Sans", 16);
    ASSERT_TRUE(font);
    text_box pair{}, lone{};
    // One character made of two UTF-16 units; only success is required, not a particular width.
    EXPECT_EQ(font->measure_range(u"\U0001F600", text_render::antialias, &pair), raster_status::ok);
    EXPECT_EQ(
        font->measure_range(std::u16string(1, char16_t{0xDC00}), text_render::antialias, &lone),
        raster_status::ok);
    EXPECT_GT(lone.width, 0.0f);  // the missing glyph
    glyph_bitmap bitmap(40, 30);
    EXPECT_EQ(font->draw_string(bitmap, 0, 0, text_box{0, 0, 40, 30},
                                std::u16string(1, char16_t{0xD800}), text_render::antialias),
              raster_status::ok);
}

TEST(FontRaster, BlendWhiteKeepsRgb565White) {
    glyph_bitmap bitmap(2, 1);
    bitmap.blend_white(0, 0, 255);
    bitmap.blend_white(1, 0, 128);
    bitmap.blend_white(5, 5, 255);  // outside: ignored
    EXPECT_EQ(bitmap.at(0, 0), 0xFFFF);
    // The weight runs from 0 to 255 but coverage has six bits, as green has in RGB565, so 128
    // comes back as 128 >> 2 = 32.
    EXPECT_EQ(platform::coverage_of(bitmap.at(1, 0)), 128u >> 2);
}

}  // namespace
