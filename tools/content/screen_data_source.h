#pragma once

// The title screen's data files, the frame metrics file, the speaker name
// table and the cursor table written from a readable source: a JSON object
// (comments "//" and "/* */" allowed) with one key that names the file's
// kind.
//
//   {"items": [{"id": 3, "images": ["new.png", "new_on.png", "new_down.png"],
//               "layer": 4, "style": ["shadow", "highlight"], "cell": [240, 48],
//               "at": [520, 400], "label": "newgame", "left": 0}]}
//   {"animations": [{"id": 2, "type": "move", "apply": ["normal"], "delay": 0,
//                    "duration": 1.2, "curve": 2, "reverse": true, "p": [0, -40]}]}
//   {"pages": [1, 1]}
//   {"frame": {"edge": [16, 16], "insets": [12, 12, 12, 12]}}
//   {"speakers": [{"name": "*", "format": "%s"},
//                 {"name": "Mira", "format": "[%s]", "indent": -1, "colour": "#FFFFD8B0"}]}
//   {"cursors": [{"name": "Standard", "image": "*"}]}
//
//  - "items": the records of a title item file (252 bytes each). Keys, with
//    their defaults: "id" (required), "images" (1-3 names of at most 31
//    bytes for the normal, hover and pressed states; a missing one "*"),
//    "layer" 0 (0-15), "style" [] (any of "shadow", "highlight", "dimmed"),
//    "cells" [1, 1], "max_cells" the product of "cells", "order" 1 (0-3),
//    "cell" (the cell's [width, height], required, each at least 1), "step"
//    [0, 0], "at" [0, 0] (the screen offset), "sources" [[0, 0], [0, 0],
//    [0, 0]] (each state's source offset), "script" "*", "label" "*" (names
//    of at most 31 bytes), "left" -1, "right" -1, "gallery" -1 (-1, 1 or 2),
//    "page" 0.
//  - "animations": the records of a title animation file (48 bytes each):
//    "id" (required), "type" (required: "move", "scale", "rotate", "colour"
//    or "none"), "apply" ["normal"] (any of "normal" and "pressed"), "delay"
//    0, "duration" (required, seconds, not negative), "curve" 1 (0-22),
//    "reverse" false, "p" [] (up to 4 numbers, the rest 0).
//  - "pages": the page file, the last page of each title mode (at least one).
//  - "frame": the 64-byte "mainFrame" file: "edge" (side / corner width and
//    edge / corner height), "insets" (left, top, right, bottom), "thumb",
//    "up", "down", "left", "right" (offsets); each missing one is zeros.
//  - "speakers": the speaker name table "mainName" (136 bytes a record,
//    the first the default of every unmatched name): "name" (required) and
//    "format" "" (1-31 and 0-31 characters; a format takes the name through
//    at most one "%s"), "indent" 0 (character cells), "colour" "#FFFFFFFF"
//    ("#RRGGBB" or "#AARRGGBB").
//  - "cursors": the cursor table "mainCursor" (360 bytes a record, one per
//    cursor image): "name" (1-31 characters) and "image" (1-15 characters,
//    a picture of the image kind, or "*" for the system's cursor) required,
//    "cell" [0, 0] (a cell's width and height), "hot" [] and "animation" []
//    (up to 16 pairs, one per shape: the hot spot [x, y] and the animation
//    [frames, milliseconds per frame]; the rest zeros).
// Unknown keys, values of the wrong type or out of range are errors.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// The bytes of the data file `source` describes, as the game's own writers
// make them. False, with the first fault in `error` (naming the record),
// when the source does not follow the format above.
bool build_screen_data(std::string_view source, std::vector<std::uint8_t>& bytes,
                       std::string& error);

}  // namespace content
