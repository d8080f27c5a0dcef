// The glyph cell cache: graphemes rasterised into cells when first met,
// the cell rasterised longest ago replaced first.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/lang/language_settings.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/texture/d3d_texture.h"
#include "platform/font_raster.h"

namespace {

// A written cell starts at this age and loses one at each later rasterisation, so a lower age
// means an older cell: after three more glyphs it stands at 0x7FFB. Age 0 marks a cell free for
// reuse.
constexpr std::int32_t kFreshCellAge = 0x7FFE;

// White space as the wide-character classification of the system the
// fonts were made for counts it.
bool IsGlyphSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// A character outside the basic plane takes two UTF-16 units yet is one glyph, so RasterizeGlyph
// gives it the same margin correction as a single unit. A base letter with a combining mark also
// has length 2 but fails this test.
bool IsSurrogatePair(const char16_t* text, std::uint32_t length) {
    return length == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 &&
           text[1] <= 0xDFFF;
}

}  // namespace

// 32-bit FNV-1a over the UTF-16 units. It only speeds up the cell lookup; equality is decided on
// the text itself.
std::uint32_t GlyphTextHash(std::u16string_view text) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const char16_t unit : text) {
        // The low byte goes in first, so the hash does not depend on the byte order of the
        // machine.
        for (const std::uint32_t byte : {unit & 0xFFu, (unit >> 8) & 0xFFu}) {
            hash ^= byte;
            hash *= 0x01000193u;
        }
    }
    return hash;
}

// Draws the grapheme into a free or the oldest cell and returns the cell's index, or -1. An index
// stays good only until a later call reuses that cell, so callers should use it at once.
int D3DFont::SSharedObject::RasterizeGlyph(const char16_t* text, std::uint32_t length) {
    if (!text || length == 0 || cells.empty() || cell_width <= 0 || cell_height <= 0)
        return -1;
    // With a staging copy the pixels go there and reach the drawn texture later, through the
    // upload in DrawCachedGlyph.
    D3DTexture* page = cache_staging ? cache_staging : cache_texture;
    const std::uint32_t columns = texture_width / static_cast<std::uint32_t>(cell_width);
    if (!page || columns == 0)
        return -1;

    // Age the used cells, then take the first unused one, else the oldest
    // (the first of equals).
    for (D3DFontCell& cell : cells) {
        // Ageing comes before the choice, and the new glyph gets the full age at the end, so ages
        // keep the order of rasterisation.
        if (cell.age > 0)
            --cell.age;
    }
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Ages 5, 3, 0, 3 give cell 2; ages 5, 3, 4, 3 give cell 1.
        if (cells[i].age == 0) {
            chosen = i;
            break;
        }
        if (cells[i].age < cells[chosen].age)
            chosen = i;
    }
    D3DFontCell& cell = cells[chosen];
    // Cells fill the page row by row. With a 256 wide page and cells 20 wide there are 12 columns,
    // so cell 30 is column 6 of row 2 and starts at x = 120.
    const std::int32_t column = static_cast<std::int32_t>(chosen % columns);
    const std::int32_t row = static_cast<std::int32_t>(chosen / columns);
    cell.rect = RECT{column * cell_width, row * cell_height, (column + 1) * cell_width,
                     (row + 1) * cell_height};
    // The cell is emptied before the steps that can fail. A failure below then leaves it free, not
    // holding an old text over changed pixels.
    cell.age = 0;
    cell.text.clear();
    cell.hash = 0;

    const D3DFontGdiFont gdi = D3DFont::GetGdiFont(description.logfont);
    if (!gdi.font)
        return -1;
    const platform::text_render render = rendering_hint == 1 ? platform::text_render::mono_grid_fit
                                                             : platform::text_render::antialias;
    platform::glyph_bitmap* bitmap = D3DFont::GetGlyphBitmap(cell_width, cell_height);
    const INTERNATIONAL::LocalizeInfoEx* language = GetLocalizeInfo();
    const float space = language ? language->space : 1.0f / 6.0f;
    // The layout margin as a negative offset: height 24 and a space of 1/6 give -4. Drawing starts
    // that far left, so the glyph's ink begins near the cell's edge. The layout box is widened by
    // the same 4, so that it still ends at the cell's right side.
    const float origin = -static_cast<float>(description.logfont.lfHeight) * space;
    const float layout_width = static_cast<float>(cell_width) + (origin < 0.0f ? -origin : 0.0f);

    const std::u16string_view grapheme(text, length);
    float advance = static_cast<float>(default_advance);
    platform::text_box box{};
    const bool measured =
        gdi.font->measure_string(grapheme, render, &box) == platform::raster_status::ok;
    if (IsGlyphSpace(text[0])) {
        // A blank takes the width it takes inside a longer string: its own
        // advance, without the layout margins of a string measured alone
        // (those would make glyph-by-glyph text space its words twice as
        // wide as text drawn in one piece).
        platform::text_box blank{};
        if ((description.flags & kFontProportional) && measured &&
            gdi.font->measure_range(grapheme, render, &blank) == platform::raster_status::ok) {
            advance = std::min(std::floor(blank.width), static_cast<float>(default_advance));
        } else if (length == 1 && text[0] == u' ') {
            // In a font without the proportional flag a plain space is half a default advance;
            // other blanks, such as U+3000, keep the full one.
            advance = static_cast<float>(default_advance / 2);
        }
    } else if (measured) {
        advance = box.width;
        // A glyph measured alone carries the margin on both sides: width 20 with origin -4 gives
        // floor(20 - 8) = 12. Longer graphemes keep their measured width.
        if (length == 1 || IsSurrogatePair(text, length))
            advance = std::floor(box.width + 2.0f * origin);
        advance = std::min(advance, static_cast<float>(default_advance));
    }

    // Coverage is later read from the brightness of the pixels, so the background has to be black
    // before the text is drawn.
    bitmap->fill_black();
    gdi.font->draw_string(
        *bitmap, origin, 0.0f,
        platform::text_box{origin, 0.0f, layout_width, static_cast<float>(cell_height)}, grapheme,
        render);
    if (FAILED(WriteGlyphPixels(*bitmap, 0, 0, page, cell.rect, gamma_percent)))
        return -1;
    if (cache_staging)
        cache_dirty = true;
    // Set last, once the pixels are in place, so a lookup finds the cell by its new text only
    // after a full success.
    cell.age = kFreshCellAge;
    cell.text.assign(grapheme);
    cell.hash = GlyphTextHash(grapheme);
    cell.advance = advance;
    return static_cast<int>(chosen);
}

int D3DFont::SSharedObject::FindOrRasterizeGlyph(const char16_t* text, std::uint32_t length) {
    if (!text || length == 0)
        return -1;
    const std::u16string_view grapheme(text, length);
    const std::uint32_t hash = GlyphTextHash(grapheme);
    // The hash rules out most cells cheaply; the text comparison then keeps two graphemes with
    // equal hashes apart.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const D3DFontCell& cell = cells[i];
        // Using a cell does not renew its age.
        if (cell.hash == hash && cell.text.size() == length && cell.text == grapheme)
            return static_cast<int>(i);
    }
    return RasterizeGlyph(text, length);
}

HRESULT D3DFont::SSharedObject::DrawCachedGlyph(D3DFontDrawState& state, const char16_t* text,
                                                std::uint32_t length, float* advance) {
    // May rasterise and so set cache_dirty, which is why the upload check comes after it.
    const int index = FindOrRasterizeGlyph(text, length);
    if (index < 0) {
        *advance = static_cast<float>(default_advance);
        // The default advance is handed back even so, which lets the pen move past a glyph that
        // could not be made.
        return E_FAIL;
    }
    const D3DFontCell& cell = cells[static_cast<std::size_t>(index)];
    *advance = cell.advance;
    if (cache_dirty) {
        // The upload must precede the quad, or the quad would sample the page without the new
        // glyph. If it fails the flag stays set, and the next cached glyph tries again.
        const HRESULT hr = UploadGlyphPage(cache_staging, cache_texture);
        if (FAILED(hr))
            return hr;
        cache_dirty = false;
    }
    return D3DFont::DrawGlyphQuad(state, cell.rect, cache_texture);
}
