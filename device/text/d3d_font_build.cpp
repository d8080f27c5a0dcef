// Building a shared glyph object: the ASCII page and its table, the cell
// sizes and the cell cache.

#include <algorithm>
#include <string>

#include "device/gfx/d3d_application.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/texture/d3d_texture.h"
#include "platform/font_raster.h"
#include "platform/format.h"

namespace {

constexpr char16_t kFirstAscii = 0x20;
constexpr int kAsciiCount = 95;

// Measuring and drawing both take their mode from here, since a width measured in one mode need
// not fit a glyph drawn in the other.
platform::text_render RenderOf(const D3DFont::SSharedObject& shared) {
    return RenderModeOf(shared) == 1 ? platform::text_render::mono_grid_fit
                                     : platform::text_render::antialias;
}

// The search stops at LF_FACESIZE, so a name that fills the array without a NUL is still read
// within bounds.
std::u16string FaceOf(const LOGFONTW& lf) {
    return std::u16string(lf.lfFaceName,
                          std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
}

// One character's measured box: its range, or the whole string's box when
// the range is empty.
bool MeasureAscii(platform::raster_font& font, char16_t c, platform::text_render render,
                  platform::text_box* box) {
    const std::u16string_view text(&c, 1);
    if (font.measure_range(text, render, box) != platform::raster_status::ok)
        return false;
    // One positive side is enough to accept the range; the whole string is measured when neither
    // is.
    if (box->width > 0.0f || box->height > 0.0f)
        return true;
    return font.measure_string(text, render, box) == platform::raster_status::ok;
}

// The advance every ASCII glyph takes in fonts whose widest and average
// widths differ by at most 1, kept per description; -1 for other fonts.
std::int32_t FixedAdvance(const LOGFONTW& lf, const platform::font_metrics& m) {
    if (std::abs(m.max_width - m.average_width) > 1)
        return -1;
    D3DFontGlobals& g = FontGlobals();
    // Held across both the search and the insertion, so two threads cannot each add an entry for
    // the same description.
    CCriticalSectionScope lock(g.gdiplus_lock);
    for (const auto& [key, advance] : g.fixed_advances) {
        if (SameLogFont(key, lf))
            return advance;
    }
    g.fixed_advances.emplace_back(lf, m.average_width);
    return m.average_width;
}

// Takes the pointers by reference to null them: BuildSharedGlyphs tests ascii_texture to learn
// whether the page exists, and a stale pointer would be released again later.
void ReleasePage(D3DTexture*& texture, D3DTexture*& staging) {
    if (texture)
        texture->Release();
    if (staging)
        staging->Release();
    texture = nullptr;
    staging = nullptr;
}

// The ASCII page: laid out in the smallest square from 128 pixels up that
// holds it, drawn and uploaded. Any failure leaves the font without it.
void BuildAsciiPage(D3DFont::SSharedObject& s) {
    std::uint32_t limit = 16384;
    // Without an application, or while its caps give no texture width, 16384 stays the limit.
    if (g_D3DApplication && g_D3DApplication->caps.MaxTextureWidth > 0) {
        limit = std::min(g_D3DApplication->caps.MaxTextureWidth,
                         g_D3DApplication->caps.MaxTextureHeight);
    }
    std::uint32_t side = 128;
    HRESULT hr = s.LayoutAsciiGlyphs(side, nullptr);
    // The null target makes these passes measure without drawing. Only D3DERR_MOREDATA leads to a
    // larger square; with a limit of 4096 the last side tried is 4096, and if that is too small
    // the page is given up before any texture exists.
    while (hr == D3DERR_MOREDATA && side * 2 <= limit) {
        side *= 2;
        hr = s.LayoutAsciiGlyphs(side, nullptr);
    }
    if (FAILED(hr))
        return;
    const bool antialiased = RenderModeOf(s) != 1;
    if (FAILED(CreateGlyphTextures(side, antialiased, &s.ascii_texture, &s.ascii_staging)))
        return;
    const LOGFONTW& lf = s.description.logfont;
    const std::u16string face = FaceOf(lf);
    s.ascii_texture->SetName(platform::format(u"ANSI:%s(%d)", face, lf.lfHeight).c_str());
    if (s.ascii_staging)
        s.ascii_staging->SetName(platform::format(u"ANSI(Tmp):%s(%d)", face, lf.lfHeight).c_str());

    platform::glyph_bitmap* bitmap =
        D3DFont::GetGlyphBitmap(static_cast<std::int32_t>(side), static_cast<std::int32_t>(side));
    // The bitmap is shared between fonts, so glyphs left from earlier use must be cleared first.
    bitmap->fill_black();
    const RECT whole{0, 0, static_cast<std::int32_t>(side), static_cast<std::int32_t>(side)};
    // With a staging copy the pixels go there and reach the default texture through the upload;
    // without one they are written straight into the texture.
    D3DTexture* target = s.ascii_staging ? s.ascii_staging : s.ascii_texture;
    // The second pass must use the side that was just measured. It also fills the rectangle table,
    // which the measuring passes leave alone.
    hr = s.LayoutAsciiGlyphs(side, bitmap);
    if (SUCCEEDED(hr))
        hr = WriteGlyphPixels(*bitmap, 0, 0, target, whole, s.gamma_percent);
    if (SUCCEEDED(hr))
        hr = UploadGlyphPage(s.ascii_staging, s.ascii_texture);
    if (FAILED(hr))
        ReleasePage(s.ascii_texture, s.ascii_staging);
}

// Without an ASCII page the table still gives every character's measured
// width plus 2 and its height, at (0, 0).
void FillUnplacedAsciiTable(D3DFont::SSharedObject& s, platform::raster_font& font) {
    for (int i = 0; i < kAsciiCount; ++i) {
        platform::text_box box{};
        const char16_t c = static_cast<char16_t>(kFirstAscii + i);
        // A character that cannot be measured gets a zero box, so its entry is 2 wide and 0 high,
        // which means an advance of 0.
        if (!MeasureAscii(font, c, RenderOf(s), &box))
            box = platform::text_box{};
        const std::int32_t h = RoundToInt(box.height);
        s.ascii[static_cast<std::size_t>(i)] = RECT{0, 0, RoundToInt(box.width) + 2, h};
        s.tallest = std::max(s.tallest, h);
    }
}

}  // namespace

// Places the glyphs in rows from left to right, the same way with or without a target. Either way
// `tallest` rises and is kept for later passes, while the table changes only when drawing.
HRESULT D3DFont::SSharedObject::LayoutAsciiGlyphs(std::uint32_t side,
                                                  platform::glyph_bitmap* target) {
    const D3DFontGdiFont gdi = D3DFont::GetGdiFont(description.logfont);
    if (!gdi.font)
        return E_FAIL;
    const platform::text_render render = RenderOf(*this);
    const std::int32_t fixed = FixedAdvance(description.logfont, gdi.font->metrics());
    // The cap keeps the conversion to a signed number, and the sums made with it, in range.
    const std::int32_t size = static_cast<std::int32_t>(std::min<std::uint32_t>(side, 1u << 20));
    // The space between cells grows with the page: 128 / 40 + 2 = 5 pixels, and 1024 / 40 + 2 =
    // 27.
    const std::int32_t gap = size / 40 + 2;
    std::int32_t x = 0;
    std::int32_t y = 0;
    for (int i = 0; i < kAsciiCount; ++i) {
        const char16_t c = static_cast<char16_t>(kFirstAscii + i);
        platform::text_box box{};
        if (!MeasureAscii(*gdi.font, c, render, &box))
            return E_FAIL;
        const std::int32_t w = RoundToInt(box.width);
        const std::int32_t h = RoundToInt(box.height);
        // The extra 2 leave a pixel on either side of the advance: a fixed advance of 8 gives a
        // cell of 10. A `fixed` of -1 means the measured width counts.
        const std::int32_t cell = (fixed >= 0 ? fixed : w) + 2;
        // Raised before the row test, so a step down already allows for the glyph that is about to
        // move.
        tallest = std::max(tallest, h);
        // A glyph never lies across the right edge: it starts the next row.
        if (x > 0 && x + cell > size) {
            x = 0;
            y += tallest;
        }
        if (cell > size || y + h > size)
            return D3DERR_MOREDATA;
        const RECT rect{x, y, x + cell, y + h};
        if (target) {
            // The clip keeps overhanging strokes out of neighbouring cells. Subtracting the box's
            // offset puts the measured box, not the string's origin, at the wanted place: with x =
            // 15 and box.x = 1.5 the origin is 14.5 and the box starts at 16.
            const platform::text_box clip{static_cast<float>(rect.left),
                                          static_cast<float>(rect.top), static_cast<float>(cell),
                                          static_cast<float>(h)};
            // The glyph's range starts one pixel into its cell.
            gdi.font->draw_string(*target, static_cast<float>(x + 1) - box.x,
                                  static_cast<float>(y) - box.y, clip, std::u16string_view(&c, 1),
                                  render);
            ascii[static_cast<std::size_t>(i)] = rect;
        }
        x += gap + cell;
        // This cannot step down twice for one row, because x = 0 fails the x > 0 test of the next
        // glyph.
        if (x > size) {
            x = 0;
            y += tallest;
        }
    }
    return S_OK;
}

// The ASCII table has to be complete before the cell sizes, which depend on its heights, and the
// sizes before the cache is divided. A missing ASCII page is not an error here, but a cache page
// that cannot be created is.
HRESULT BuildSharedGlyphs(D3DFont::SSharedObject& s, std::uint32_t textureSize) {
    const LOGFONTW& lf = s.description.logfont;
    const D3DFontGdiFont gdi = D3DFont::GetGdiFont(lf);
    if (!gdi.font)
        return E_FAIL;
    s.texture_width = textureSize;
    s.texture_height = textureSize;

    if (s.description.flags & kFontAsciiPage)
        BuildAsciiPage(s);
    if (!s.ascii_texture)
        FillUnplacedAsciiTable(s, *gdi.font);

    // Cell sizes. Fonts without a cell cache keep them too: icons and
    // glyphs they cannot draw still advance by them.
    const platform::font_metrics& m = gdi.font->metrics();
    std::int32_t ascii_height = 0;
    for (const RECT& r : s.ascii)
        ascii_height = std::max(ascii_height, r.bottom - r.top);
    // Adding 0.99 and truncating rounds up, except for fractions below 0.01: 12.3 gives 13, while
    // 12.0 stays 12.
    const std::int32_t width = TruncateToInt(double{m.em_size} + 0.99);
    s.cell_height = std::max(ascii_height, TruncateToInt(double{m.line_spacing} + 0.99));
    s.line_height = s.cell_height;
    // Weights from 600 up advance one pixel more: an em size of 16 gives 17.
    s.default_advance = width + (lf.lfWeight >= 600 ? 1 : 0);
    s.cell_width = std::max(s.default_advance, gdi.widest);
    if (lf.lfItalic) {
        platform::text_box blanks{};
        // Italic cells widen by a quarter of two blanks, truncated: 10 pixels add 2. The advance
        // stays as it was, and a failed measurement adds nothing.
        if (gdi.font->measure_string(u"  ", RenderOf(s), &blanks) == platform::raster_status::ok)
            s.cell_width += TruncateToInt(blanks.width / 4.0);
    }

    // Character set 0 with an ASCII page does without the cell cache, leaving cell_count at 0. If
    // the page is missing, the cache is built for this character set too.
    if (lf.lfCharSet == 0 && s.ascii_texture)
        return S_OK;
    const HRESULT hr =
        CreateGlyphTextures(textureSize, RenderModeOf(s) != 1, &s.cache_texture, &s.cache_staging);
    if (FAILED(hr))
        return hr;
    const std::u16string face = FaceOf(lf);
    s.cache_texture->SetName(
        platform::format(u"SJIS:%s(%d,%d)", face, lf.lfWidth, lf.lfHeight).c_str());
    if (s.cache_staging) {
        s.cache_staging->SetName(
            platform::format(u"SJIS(Tmp):%s(%d,%d)", face, lf.lfWidth, lf.lfHeight).c_str());
    }
    const std::uint32_t size = textureSize;
    // Counts whole cells only: a 512-pixel page with cells 18 wide and 20 high holds 25 rows of
    // 28, or 700. Both sizes must be above zero, as they divide.
    s.cell_count = (size / static_cast<std::uint32_t>(s.cell_height)) *
                   (size / static_cast<std::uint32_t>(s.cell_width));
    s.cells.assign(s.cell_count, D3DFontCell{});
    return S_OK;
}
