// The placeholder pictures (kind 19): each shape written as a picture
// description and drawn by tools/content's picture drawing.

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/png_writer.h"
#include "tools/content/picture_draw.h"
#include "tools/screen_kit/block_font.h"
#include "tools/screen_kit/placeholder_local.h"

namespace screen_kit {

namespace {

using nlohmann::json;

// Eight digits from the highest four bits down, so alpha comes first: 0xFFC04040 gives
// "#FFC04040".
std::string hex_colour(std::uint32_t argb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back(kDigits[(argb >> shift) & 0xF]);
    return out;
}

// One step of the description. Callers give the centre and the horizontal and vertical reach in
// pixels of the whole picture, also when the shape fills just one cell.
json radial(double cx, double cy, double rx, double ry, std::uint32_t colour, double peak,
            double width, double power) {
    return json{{"radial", {cx, cy, rx, ry}},
                {"color", hex_colour(colour)},
                {"peak", peak},
                {"width", width},
                {"power", power}};
}

// The blocks of `text` with their top-left corner at (x, y) (moved onto
// whole pixels, so that neighbouring blocks meet without a seam), `block`
// pixels a side, one column of blocks between characters.
void block_text(json& steps, std::string_view text, double x, double y, double block,
                std::uint32_t colour) {
    // Rounding down moves the text left and up by less than a pixel. The callers pass whole block
    // sizes, so every later edge then falls on a whole pixel too.
    x = std::floor(x);
    y = std::floor(y);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character advances by its own columns plus one empty column, the gap that text_width
        // also counts.
        const double left = x + static_cast<double>(i) * (kGlyphColumns + 1) * block;
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int column = 0; column < kGlyphColumns; ++column) {
                if (glyph_block(text[i], column, row))
                    steps.push_back(
                        {{"rect", {left + column * block, y + row * block, block, block}},
                         {"color", hex_colour(colour)}});
            }
        }
    }
}

// The last character has no gap after it, hence the minus one: two characters take 2 *
// kGlyphColumns + 1 blocks. Without the test for zero, no characters would give a width of minus
// one block.
double text_width(std::size_t characters, double block) {
    return characters == 0 ? 0.0
                           : (static_cast<double>(characters) * (kGlyphColumns + 1) - 1) * block;
}

// A colour for cell `index`: eight hues around the circle.
std::uint32_t cell_colour(std::uint32_t index) {
    static constexpr std::uint32_t kHues[] = {0xFFC04040u, 0xFFC08040u, 0xFFB0B040u, 0xFF60B040u,
                                              0xFF40B0A0u, 0xFF4080C0u, 0xFF6050C0u, 0xFFA050B0u};
    // The hues repeat after eight cells, so cell 8 has the colour of cell 0.
    return kHues[index % 8];
}

// A side or count of 0 in the asset means that it was not given.
std::uint32_t side_or(std::uint32_t given, std::uint32_t fallback) {
    return given != 0 ? given : fallback;
}

bool draw(const placeholder_t& asset, std::uint32_t width, std::uint32_t height, const json& steps,
          std::vector<std::uint8_t>& png, std::string& error) {
    json all = json::array();
    // The fill must be the first step, because the later steps are drawn over it; added at the end
    // it would cover the shape.
    if (asset.opaque)
        all.push_back({{"fill", "#FF000000"}});
    for (const json& step : steps)
        all.push_back(step);
    // The drawing takes its description as text, so the JSON is built here and dumped. The size is
    // the one the shape settled on, with its defaults filled in.
    const json description{{"size", {width, height}}, {"draw", all}};
    content::picture_t picture;
    if (!content::draw_picture(description.dump(), picture, error))
        return false;
    return platform::encode_png(picture.width, picture.height, picture.argb, !asset.opaque, &png,
                                &error);
}

}  // namespace

// The switch turns the shape into a size and a list of steps, and draw() does the rest. A shape
// added here must also be added to is_picture in placeholders.cpp, or make_placeholders will not
// send it this way.
bool make_placeholder_picture(const placeholder_t& asset, std::vector<std::uint8_t>& png,
                              std::string& error) {
    const std::uint32_t c = asset.colour;
    json steps = json::array();
    std::uint32_t w = 64;
    std::uint32_t h = 64;
    switch (asset.shape) {
        case placeholder_shape_t::disc:
            w = side_or(asset.width, 64);
            h = side_or(asset.height, 64);
            // The reach is half of each side, so the disc touches all four edges: 64 by 64 gives
            // centre (32, 32) and reach 32, and unequal sides give an ellipse.
            steps.push_back(radial(w / 2.0, h / 2.0, w / 2.0, h / 2.0, c, 0.0, 1.0, 1.5));
            break;
        case placeholder_shape_t::ring:
            w = side_or(asset.width, 64);
            h = side_or(asset.height, 64);
            steps.push_back(radial(w / 2.0, h / 2.0, w / 2.0, h / 2.0, c, 0.8, 0.18, 1.0));
            break;
        case placeholder_shape_t::cross:
            w = side_or(asset.width, 64);
            h = side_or(asset.height, 64);
            // Two thin ellipses and a round middle over them. At 64 by 64 the arms reach 32 pixels
            // along and 4 across, and the middle about 10.7 each way.
            steps.push_back(radial(w / 2.0, h / 2.0, w / 2.0, h / 16.0, c, 0.0, 1.0, 1.0));
            steps.push_back(radial(w / 2.0, h / 2.0, w / 16.0, h / 2.0, c, 0.0, 1.0, 1.0));
            steps.push_back(radial(w / 2.0, h / 2.0, w / 6.0, h / 6.0, c, 0.0, 1.0, 2.0));
            break;
        case placeholder_shape_t::streak:
            w = side_or(asset.width, 128);
            h = side_or(asset.height, 32);
            // A third of the height, not half, keeps the streak off the upper and lower edges: at
            // height 32 it reaches about 10.7 pixels from the middle line at 16.
            steps.push_back(radial(w / 2.0, h / 2.0, w / 2.0, h / 3.0, c, 0.0, 1.0, 2.0));
            break;
        case placeholder_shape_t::sheet: {
            // Frame i of n: a soft dot opening into a ring.
            const std::uint32_t columns = side_or(asset.columns, 4);
            const std::uint32_t rows = side_or(asset.rows, 1);
            const std::uint32_t cell = 64;
            // A given width or height is that of the whole sheet and is shared out among the
            // cells; with nothing given the sheet is 4 cells by 1, 256 by 64 pixels.
            w = side_or(asset.width, columns * cell);
            h = side_or(asset.height, rows * cell);
            const double cw = static_cast<double>(w) / columns;
            const double ch = static_cast<double>(h) / rows;
            const std::uint32_t n = columns * rows;
            for (std::uint32_t i = 0; i < n; ++i) {
                // The peak moves outwards in equal parts from 0 to 0.75: four frames get 0, 0.25,
                // 0.5 and 0.75. A single frame takes 0, which avoids dividing by n - 1 = 0.
                const double peak = n > 1 ? 0.75 * i / (n - 1) : 0.0;
                // Frames run left to right, then down. The width shrinks as the peak grows, from
                // 1.0 to 0.25, so four frames get 1.0, 0.75, 0.5 and 0.25.
                steps.push_back(radial((i % columns + 0.5) * cw, (i / columns + 0.5) * ch, cw / 2.0,
                                       ch / 2.0, c, peak, 0.25 + (peak < 0.75 ? 0.75 - peak : 0.0),
                                       1.0));
            }
            break;
        }
        case placeholder_shape_t::atlas: {
            // Cell i on a colour of its own, showing i in block digits.
            const std::uint32_t columns = side_or(asset.columns, 2);
            const std::uint32_t rows = side_or(asset.rows, 2);
            w = side_or(asset.width, columns * 64);
            h = side_or(asset.height, rows * 64);
            const double cw = static_cast<double>(w) / columns;
            const double ch = static_cast<double>(h) / rows;
            const std::uint32_t n = columns * rows;
            for (std::uint32_t i = 0; i < n; ++i) {
                const double x = (i % columns) * cw;
                const double y = (i / columns) * ch;
                // The cell's ground goes in before its digits, which would otherwise be hidden
                // beneath it.
                steps.push_back({{"rect", {x, y, cw, ch}}, {"color", hex_colour(cell_colour(i))}});
                const std::string index = std::to_string(i);
                // The largest whole block that leaves 8 pixels free each way and has room for two
                // characters. It depends on the cell size alone, so every index is written equally
                // large; the lower limit of 1 keeps small cells from getting blocks of no size.
                const double block =
                    std::max(1.0, std::floor(std::min((cw - 8) / ((kGlyphColumns + 1) * 2.0),
                                                      (ch - 8) / kGlyphRows)));
                block_text(steps, index, x + (cw - text_width(index.size(), block)) / 2.0,
                           y + (ch - kGlyphRows * block) / 2.0, block, c);
            }
            break;
        }
        case placeholder_shape_t::digits:
            // Size and colours come from the shared constants, not from the asset, so that the
            // sheet agrees with digit_cell.
            w = kDigitSheetWidth;
            h = kDigitSheetHeight;
            for (std::uint32_t row = 0; row < kDigitRowColours.size(); ++row) {
                for (std::uint32_t digit = 0; digit < 10; ++digit) {
                    const auto cell = digit_cell(digit, row);
                    // The closing zero is needed because block_text receives this array as a C
                    // string.
                    const char text[] = {static_cast<char>('0' + digit), '\0'};
                    block_text(steps, text, cell[0] + (cell[2] - kGlyphColumns * kDigitBlock) / 2.0,
                               cell[1] + (cell[3] - kGlyphRows * kDigitBlock) / 2.0, kDigitBlock,
                               kDigitRowColours[row]);
                }
            }
            break;
        case placeholder_shape_t::label: {
            w = side_or(asset.width, 256);
            h = side_or(asset.height, 128);
            // A label without text of its own shows its key, so the key must then be drawable as
            // well.
            const std::string text = asset.text.empty() ? asset.key : asset.text;
            if (!block_text_drawable(text)) {
                error = "a label of \"" + text + "\" needs text=WORDS of letters and digits";
                return false;
            }
            // The width of the text in blocks, counted as in text_width, so that the division
            // below gives the widest block that still fits.
            const double per_block = (kGlyphColumns + 1) * static_cast<double>(text.size()) - 1;
            const double block =
                std::max(1.0, std::floor(std::min((w - 8) / per_block, (h - 8.0) / kGlyphRows)));
            block_text(steps, text, (w - text_width(text.size(), block)) / 2.0,
                       (h - kGlyphRows * block) / 2.0, block, c);
            break;
        }
        default:
            error = "not a picture";
            return false;
    }
    return draw(asset, w, h, steps, png, error);
}

}  // namespace screen_kit
