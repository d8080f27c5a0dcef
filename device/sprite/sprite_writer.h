#pragma once

// Writes sprite files (device/sprite.h) in every version the loader reads:
// used by the developer tool's sprite builder and by the tests' fixtures.
//
//   SpriteFileContent f;                       // "SPA5" unless told
//   f.textures = {{"message.png", 0}};
//   f.lists = {{PackSpritePoint(1045, -17)}};  // list i belongs to frame i
//   f.parts = {{0, 0, 0, 0, 1280, 190, 0, -190}};
//   f.animations = {{"FRAME", "p0"}};
//   std::string why;
//   if (CheckSpriteFileContent(f, &why)) bytes = SpriteFileBytes(f);
//
// The sections are written in file order: textures, lists, parts, part
// attributes (version 5), animation records, then the script texts.

#include <cstdint>
#include <string>
#include <vector>

struct SpriteFileContent {
    struct STexture {
        std::string name;  // image file beside the sprite file, US-ASCII
        std::int32_t blend = 0;
    };
    struct SPart {
        std::uint16_t texture = 0;
        std::uint16_t frame = 0;
        std::int16_t left = 0, top = 0, width = 8, height = 8;  // source rectangle
        std::int16_t x = 0, y = 0;  // top-left corner from the sprite's origin
    };
    struct SAttribute {
        std::uint16_t frame = 0;
        std::uint16_t occurrence = 0;  // which part of that frame's run of parts
        float rotation[3] = {0.0f, 0.0f, 0.0f};
        float scale[3] = {1.0f, 1.0f, 1.0f};
    };
    struct SAnimation {
        std::string name;
        std::string script;
    };

    // One of "SPA2".."SPA5", "SPX0", "SPX3".."SPX5"; other magics are written
    // as given, without lists or section table.
    std::string magic = "SPA5";
    std::vector<STexture> textures;
    // Packed points per frame. Version 3 writes the first two values of each
    // list (0x7FFF7FFF for missing ones); versions 2 and 0 write none.
    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<SPart> parts;
    std::vector<SAttribute> attributes;  // version 5 only
    bool attribute_section = true;       // version 5: write the section (else offset 0)
    std::vector<SAnimation> animations;
};

// A point packed as the lists keep it: x in the low 16 bits, y in the high.
std::uint32_t PackSpritePoint(std::int16_t x, std::int16_t y);

// Whether `content` makes a file the loader accepts with everything in it:
// a known magic; counts up to 32767 and at most 256 textures; texture names
// of 1..251 US-ASCII characters; part texture indices in range; animation
// names of 1..31 characters without NUL; every script text starting below
// offset 65536 and at most 65535 bytes long; version 3 lists of at most two
// points, none of them the end marker (32767, 32767). Otherwise false with
// the first fault in `error` (when given).
bool CheckSpriteFileContent(const SpriteFileContent& content, std::string* error = nullptr);

// The file's bytes. Fields that do not fit are cut to their width (texture
// and animation names to 252 and 32 bytes, script offsets and counts to 16
// bits), so damaged files can be made on purpose; CheckSpriteFileContent
// tells whether anything was cut.
std::vector<std::uint8_t> SpriteFileBytes(const SpriteFileContent& content);
