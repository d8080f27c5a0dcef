#pragma once

// Pictures for the game's data drawn from a readable description, on the
// processor (no drawing device), for the data build and the developer tool.
//
// A description is a JSON object (comments "//" and "/* */" allowed): the picture's size and a list
// of drawing steps applied in order, each blending over what is there ("over" compositing with
// straight alpha) except "fill", which sets every pixel:
//
//   {"size": [64, 32],
//    "draw": [
//      {"fill": "#00000000"},
//      {"rect": [0, 0, 64, 32], "top": "#C0303848", "bottom": "#C0101018"},
//      {"rect": [2, 2, 60, 28], "radius": 6, "border": 1, "color": "#FFD8C890"},
//      {"polygon": [[20, 8], [44, 8], [32, 24]], "color": "#FFFFFF", "alpha": 0.5},
//      {"text": "SAVE", "rect": [0, 0, 64, 32], "size": 12, "color": "#FFFFFF"}]}
//
// Colours are "#RRGGBB" (opaque) or "#AARRGGBB". Every step takes "alpha"
// (0..1, default 1) multiplying its colours' alpha.
//  - "fill": every pixel becomes the colour.
//  - "rect": [x, y, width, height] in pixels (fractions allowed), filled with
//    "color" or with a vertical gradient from "top" to "bottom"; "radius"
//    rounds the corners; "border" (a width) draws only the outline. Edges
//    are antialiased.
//  - "polygon": a list of [x, y] corners filled with "color" (even-odd rule,
//    antialiased).
//  - "radial": [cx, cy, rx, ry], a soft radial fall-off in "color" (default
//    white): with d the distance from the centre measured in radii (1 on the
//    ellipse of radii rx, ry), the colour covers 1 - |d - peak| / width,
//    raised to "power" (0.1..16, default 1), where that is above 0. "peak"
//    (0..1, default 0) is where it is strongest, "width" (default 1 - peak,
//    1 for a peak of 1) how far from there it fades out: peak 0 gives a soft
//    disc, a peak near 1 with a small width a soft ring.
//  - "text": one line in "color" (default white), "size" the em height in
//    pixels (default 12), "face" a font family (default "DejaVu Sans",
//    matched through the font configuration), "bold" true for a bold face;
//    centred in "rect", or with the text's top-left at "at": [x, y].
// Unknown keys, steps of no or two kinds and values of the wrong type are
// errors.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// Pixels as 0xAARRGGBB words with straight (not premultiplied) alpha, rows
// from the top.
struct picture_t {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;
};

// Sides are held to 1..4096 pixels.
inline constexpr std::uint32_t kMaxPictureSide = 4096;

// Draws the picture described by `description`. False, with the first fault
// in `error` (naming the step), when the description is not valid JSON, does
// not follow the format above, or a text's font cannot be opened.
bool draw_picture(std::string_view description, picture_t& picture, std::string& error);

}  // namespace content
