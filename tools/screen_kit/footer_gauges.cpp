/*
 * Draws the gauges' pictures pixel by pixel and writes them as PNG files together with the table
 * that lists them. write_footer_gauges takes ids and file names from footer_gauge_rows and hands
 * each id to footer_gauge_picture, which asks footer_bar_colour for a bar's fill. The id alone
 * decides what is drawn: ten frames, then ten bars, the last five of each ten highlighted.
 */
#include "tools/screen_kit/footer_gauges.h"

#include <array>
#include <fstream>
#include <system_error>

#include "platform/png_writer.h"

namespace screen_kit {

namespace {

constexpr std::int32_t kFirstFrame = 1212;
constexpr std::int32_t kFirstBar = 1222;
constexpr std::int32_t kRows = 10;
// The bars of kinds 13, 12, the others, 8 and 9..11, in id order.
constexpr std::array<std::uint32_t, 5> kBarColours = {0xFFE04040u, 0xFFE0A030u, 0xFF40C060u,
                                                      0xFF4080E0u, 0xFFB060E0u};
constexpr std::uint32_t kFrameInside = 0xFF181818u;
constexpr std::uint32_t kFrameRim = 0xFFB0B0B0u;
constexpr std::uint32_t kLitFrameRim = 0xFFFFFFFFu;

// Halfway to white.
std::uint32_t lighter(std::uint32_t argb) {
    std::uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (argb >> shift) & 0xFFu;
        // Rounds down and leaves 255 at 255, so 0xFFE04040 becomes 0xFFEF9F9F.
        out |= ((c + 255u) / 2u) << shift;
    }
    return out;
}

std::string file_of(std::int32_t id) {
    return "gauge_" + std::to_string(id);
}

}  // namespace

std::uint32_t footer_bar_colour(std::int32_t bar) {
    if (bar < kFirstBar || bar >= kFirstBar + kRows)
        return 0;
    const std::int32_t index = bar - kFirstBar;
    // Ids five apart share a base colour: bar 1228 has index 6, takes entry 1, 0xFFE0A030, and
    // returns it lightened as 0xFFEFCF97.
    const std::uint32_t colour = kBarColours[static_cast<std::size_t>(index % 5)];
    return index < 5 ? colour : lighter(colour);
}

std::vector<image_row_t> footer_gauge_rows() {
    std::vector<image_row_t> rows;
    for (std::int32_t id = kFirstFrame; id < kFirstBar + kRows; ++id) {
        // The two id ranges touch at present (1212 + 10 = 1222), so this changes nothing; it skips
        // the gap if kFirstBar moves up. kFirstBar must not drop below the end of the frames, or
        // the loop would jump back.
        if (id == kFirstFrame + kRows)
            id = kFirstBar;
        rows.push_back({.id = id, .file = file_of(id)});
    }
    return rows;
}

std::vector<std::uint32_t> footer_gauge_picture(std::int32_t id) {
    const bool frame = id >= kFirstFrame && id < kFirstFrame + kRows;
    const bool bar = id >= kFirstBar && id < kFirstBar + kRows;
    if (!frame && !bar)
        return {};
    const std::uint32_t w = kFooterGaugeWidth;
    const std::uint32_t h = kFooterGaugeHeight;
    std::vector<std::uint32_t> argb(std::size_t{w} * h, 0u);
    const bool lit = frame ? id >= kFirstFrame + 5 : id >= kFirstBar + 5;
    const std::uint32_t fill = bar ? footer_bar_colour(id) : 0u;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // A bar fills x 2..61 and y 2..7. The frame's rim is one pixel wide, so a dark line
            // one pixel wide stays between rim and bar.
            const bool inside = x >= 2 && y >= 2 && x < w - 2 && y < h - 2;
            std::uint32_t& pixel = argb[std::size_t{y} * w + x];
            if (frame)
                pixel = rim ? (lit ? kLitFrameRim : kFrameRim) : kFrameInside;
            else if (inside)
                pixel = fill;
        }
    }
    return argb;
}

bool write_footer_gauges(const std::filesystem::path& folder, std::string& why) {
    std::error_code error;
    std::filesystem::create_directories(folder / "data", error);
    if (!error)
        std::filesystem::create_directories(folder / "bmp", error);
    if (error) {
        why = error.message();
        return false;
    }
    const std::vector<image_row_t> rows = footer_gauge_rows();
    // The table comes last, so a picture that fails leaves the earlier pictures on disk and the
    // table untouched.
    for (const image_row_t& row : rows) {
        const std::vector<std::uint32_t> picture = footer_gauge_picture(row.id);
        if (!platform::write_png(folder / "bmp" / (row.file + ".png"), kFooterGaugeWidth,
                                 kFooterGaugeHeight, picture, true, &why))
            return false;
    }
    const std::vector<std::uint8_t> table = image_table(rows);
    const std::filesystem::path path = folder / "data" / "btImage.dat";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(table.data()),
              static_cast<std::streamsize>(table.size()));
    // Closing flushes the buffered bytes, so the test below also catches a failure that shows only
    // then, besides a failed open.
    out.close();
    if (!out) {
        why = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace screen_kit
