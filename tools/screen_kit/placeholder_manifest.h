#pragma once

// The manifest of the placeholder assets (data/placeholder/manifest.txt):
// the textures, sounds and meshes that the screen tests and the developer
// tool's screen verbs load by key, made by our own code at build time so
// that no binary asset is committed.
//
// One asset per line: "KEY KIND SHAPE [OPTION...]", words separated by
// spaces or tabs; "#" starts a comment line. KEY is the name the program
// asks for (letters, digits, '_', '-', folders joined by '\'); KIND the read
// kind whose folder and extension the file takes; SHAPE what it shows:
//
//   kind 19 ("bmp\effect\KEY.png"): disc, ring, cross, streak (soft
//     pictures in the colour), sheet (frames in cells), atlas (cells showing
//     their index), digits (the 320 x 192 digit sheet), label (block letters)
//   kind 20 pictures ("mesh\KEY.png", images beside the models such as the
//     puppets' faces): disc, ring, cross, streak
//   kind 8 ("sound\KEY.wav", the fallback of ".ogg"): tone (0.1 s, its pitch
//     from the key)
//   kinds 20, 24, 25, 26 ("mesh\", "mesh\obj\", "mesh\enemy\",
//     "mesh\effect\" KEY.x): quad, cube, column, arrow, crush
//   kind 20 ("mesh\KEY.x" with "mesh\KEY.txt"): quill, a field model with
//     its material file
//   kind 21 ("mesh\map\"): stage, KEY being "FOLDER\FILE" (or "FILE"): the
//     environment file, the tile, passage and water models with their
//     material files
//   kind 12 ("shader\KEY.fxo"): effect, the file of a shader effect whose
//     programs the program registers under its name (a short text naming
//     it: the file only has to be there)
//
// Options: "size=WxH" (a picture's size), "color=#AARRGGBB" or "#RRGGBB",
// "cells=CxR" (sheets and atlases), "text=WORDS" ('_' for a space; labels),
// "opaque" (a picture without alpha, drawn over black).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace screen_kit {

enum class placeholder_shape_t {
    disc,
    ring,
    cross,
    streak,
    sheet,
    atlas,
    digits,
    label,
    tone,
    quad,
    cube,
    column,
    arrow,
    crush,
    quill,
    stage,
    effect,
};

struct placeholder_t {
    std::string key;
    std::int32_t kind = 0;
    placeholder_shape_t shape = placeholder_shape_t::disc;
    // 0: the shape's own size.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
    bool opaque = false;
    // 0: the shape's own cells.
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::string text;
    // The manifest line, for messages.
    int line = 0;
};

// The assets of `text` in manifest order. False, with "line N: reason" in
// `error`, at the first line that is not an asset: an unknown kind, shape
// or option, a shape of another kind, a malformed key or value, or a key
// given twice for one kind (compared without regard to case).
bool parse_placeholder_manifest(std::string_view text, std::vector<placeholder_t>& assets,
                                std::string& error);

}  // namespace screen_kit
