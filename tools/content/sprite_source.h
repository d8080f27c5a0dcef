#pragma once

// Sprite files built from a readable source: a JSON object (comments "//"
// and "/* */" allowed) naming the
// textures (image files that go beside the sprite file), the frames with
// their parts and point lists, and the animations with their scripts in the
// syntax the sprite loader compiles (device/sprite.h).
//
//   {"textures": ["dibo.png"],
//    "frames": [
//      {"frame": 1, "points": [[0, -12]],
//       "parts": [{"texture": "dibo.png", "source": [0, 0, 24, 24], "at": [0, -22]}]},
//      {"frame": 2,
//       "parts": [{"texture": 0, "source": [0, 0, 24, 24], "at": [0, -24],
//                  "rotation": [0, 0, 0.5], "scale": [1, 1, 1]}]}],
//    "animations": {"STANDARD": "s300p1,2", "AUTO": "s200p2"}}
//
//  - "textures": file names (printable US-ASCII), or objects
//    {"file": NAME, "blend": MODE} (blend 2 additive, 3 and 4 darkening,
//    else ordinary alpha blending; default 0).
//  - "frames": each {"frame": 0..65279, "points": [[x, y], ...] (optional),
//    "parts": [...] (optional)}; a frame number appears once. A part's
//    "texture" is an index or a file name of "textures", "source" the
//    rectangle [left, top, width, height] in the texture, "at" the part's
//    top-left [x, y] from the sprite's origin (default [0, 0]); "rotation"
//    (radians about x, y, z) and "scale" are optional.
//  - "animations": name -> script, in file order; names of 1..31 characters,
//    unique without regard to ASCII case. Each script must show at least one
//    frame and compile without the loader discarding it.
//
// The file written is version "SPA5" (screen sprite with point lists and part
// attributes). Parts are written frame by frame in source order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SpriteFileContent;

namespace content {

// Reads a sprite source into `content`. False, with the first fault in
// `error` (naming the frame, part or animation), when the source does not
// follow the format above or makes a file the loader would not take whole.
bool read_sprite_source(std::string_view source, SpriteFileContent& content, std::string& error);

}  // namespace content
