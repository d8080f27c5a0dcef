#pragma once

// The footer gauges' pictures for the screens that draw battle footers: the
// image table "btImage" holding the frame and bar rows of every gauge kind
// (frames 1212..1216, bars 1222..1226, their highlighted rows five ids
// further on) and one picture per row ("bmp\gauge_ID.png"), made by our
// own code into a program folder. A frame is a dark box with a light rim, a
// bar the box's inside in the kind's colour, transparent around it, so
// that a bar cut short by its value shows the frame's dark inside; the
// highlighted rows are lighter. Every picture is kFooterGaugeWidth x
// kFooterGaugeHeight and centred on the footer's point.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/screen_kit/table_rows.h"

namespace screen_kit {

inline constexpr std::uint32_t kFooterGaugeWidth = 64;
inline constexpr std::uint32_t kFooterGaugeHeight = 10;

// The colour of the bar of image id `bar` (1222..1231); 0 for other ids.
std::uint32_t footer_bar_colour(std::int32_t bar);

// The twenty rows, frames first, by id.
std::vector<image_row_t> footer_gauge_rows();

// The picture of image id `id` (a frame 1212..1221 or a bar 1222..1231),
// ARGB, row by row; empty for other ids.
std::vector<std::uint32_t> footer_gauge_picture(std::int32_t id);

// Writes "data\btImage.dat" with the rows and their pictures below
// `folder`. False, with the reason in `why`, when a file cannot be written.
bool write_footer_gauges(const std::filesystem::path& folder, std::string& why);

}  // namespace screen_kit
