#pragma once

// Font rasterisation for the device layer's glyph pages: a font chosen from a
// Windows-style description through the font configuration (a face that is
// not installed is matched to the closest installed one), its text metrics,
// and strings measured and drawn white over a 16-bit RGB565 glyph bitmap.
//
// Layout conventions, which the glyph code's numbers rely on:
//  - a string's layout box has a margin of one sixth of the em size before
//    and after its text (callers shift the origin left by that much to put
//    the first pen position on their cell's edge);
//  - the box is one line high: the font's line spacing; the baseline lies
//    the font's ascent below the box's top;
//  - glyphs advance by their own advance widths, without kerning; combining
//    marks are drawn over the glyph before them as the font places them.
//
// Rendering is either one bit per pixel on the hinted grid (every covered
// pixel fully white) or antialiased without hinting (256 coverage levels,
// stored in the bitmap's 6-bit green channel and 5-bit red and blue).
//
// Characters missing from the chosen face are taken from another installed
// face that has them, as the font configuration ranks them.
//
// A font may be used from one thread at a time; different fonts from
// different threads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Results. The numbers are those of the text-drawing interface the callers
// were written against, whose status names they log.
enum class raster_status : int {
    ok = 0,
    generic_error = 1,
    invalid_parameter = 2,
    out_of_memory = 3,
    font_family_not_found = 14,
    not_true_type_font = 16,
    not_initialized = 18,
};

// Text rendering: one bit per pixel fitted to the hinted grid, or
// antialiased. The numbers are the rendering-hint numbers the callers keep.
enum class text_render : int {
    mono_grid_fit = 1,
    antialias = 4,
};

// What a font is made from.
struct font_request {
    std::u16string face;  // family name; empty: the configuration's default face
    int em_pixels = 0;    // em height in pixels, 1..4096
    int weight = 400;     // 1..1000; 600 and above are drawn bold (made bold when the face is not)
    bool italic = false;  // slanted when the face has no italic
    // Windows character set number (0 ANSI, 128 Japanese, 129 Korean, 134
    // simplified and 136 traditional Chinese, ...): the language whose
    // faces the match prefers.
    std::uint8_t charset = 0;
};

// The text metrics of a font at its size, in whole pixels unless noted.
struct font_metrics {
    int ascent = 0;             // above the baseline
    int descent = 0;            // below the baseline
    int height = 0;             // ascent + descent
    int internal_leading = 0;   // height - em
    int average_width = 0;      // average character width
    int max_width = 0;          // widest advance of the face
    bool fixed_pitch = false;   // every glyph has the same advance
    float em_size = 0.0f;       // the requested em height
    float line_spacing = 0.0f;  // one line's height (unrounded)
    float ascent_exact = 0.0f;  // the baseline's depth below a line's top (unrounded)
};

// A box in pixels.
struct text_box {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A bitmap of 16-bit RGB565 pixels, rows from the top, `width` pixels per
// row. Contents start black.
class glyph_bitmap {
public:
    // Sizes are held to 1..16384.
    glyph_bitmap(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    void fill_black();
    std::uint16_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint16_t* row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    std::uint16_t at(int x, int y) const { return row(y)[x]; }
    // Composes white over the pixel with `coverage` (0..255).
    void blend_white(int x, int y, std::uint8_t coverage);

private:
    int width_;
    int height_;
    std::vector<std::uint16_t> pixels_;
};

// The 6-bit green channel of an RGB565 pixel: the coverage the glyph pages
// convert.
inline std::uint32_t coverage_of(std::uint16_t rgb565) {
    return (rgb565 >> 5) & 0x3Fu;
}

class raster_font {
public:
    // The font for `request`, or null with `status` (when given) set:
    // invalid_parameter for a size out of range or a face name that is not
    // UTF-16, font_family_not_found when nothing matches, not_true_type_font
    // when the matched file cannot be opened.
    static std::shared_ptr<raster_font> open(const font_request& request,
                                             raster_status* status = nullptr);

    ~raster_font();
    raster_font(const raster_font&) = delete;
    raster_font& operator=(const raster_font&) = delete;

    const font_metrics& metrics() const;
    // The family name of the face used (UTF-8).
    const std::string& family() const;

    // The layout box of `text` on one line: width = margins + advances,
    // height = line spacing, at (0, 0). Surrogate pairs count as one
    // character; an unpaired surrogate draws the face's missing glyph.
    raster_status measure_string(std::u16string_view text, text_render render, text_box* box);
    // The box of `text` itself inside its layout box: x = the left margin,
    // width = the advances; an empty text gives an empty box.
    raster_status measure_range(std::u16string_view text, text_render render, text_box* box);
    // Draws `text` white over `bitmap`, its layout box's top-left at (x, y),
    // cut to `clip` (a box in the bitmap's pixels) and to the bitmap.
    raster_status draw_string(glyph_bitmap& bitmap, float x, float y, const text_box& clip,
                              std::u16string_view text, text_render render);

    struct impl;

private:
    explicit raster_font(std::unique_ptr<impl> self);
    std::unique_ptr<impl> self_;
};

// Starts the rasteriser (idempotent): ok, or out_of_memory / generic_error
// when the font library or configuration cannot be loaded. Fonts start it
// themselves on first use; this lets start-up report a failure early.
raster_status start_font_raster();

}  // namespace platform
