#pragma once

// Images by id: the image table "btImage" says which file holds a picture,
// which rectangle of it to show, where its origin lies and which inline-icon
// code text uses for it; the image-font table "btChCode" lays out the
// digits and signs of image fonts from those images. Both are game-data
// tables (gamedata/tables/tables.h) loaded on first use; a missing or rejected file
// leaves a table empty, and every lookup then finds nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/tables/tables.h"

namespace tavrin {

// The image record of `id` (the first of several in file order), or null.
// Valid until the tables are invalidated.
const imageinf_t* find_imageinf(std::int32_t id);

// The image-font records of `font_id` in file order; empty when there is
// none.
std::span<const charcodeinf_t> charcodeinf_range(std::int32_t font_id);

// The sprite prefix of image file names, compared without regard to case.
inline constexpr std::string_view image_sprite_prefix = "..\\sprite\\";
// The file kinds (base/files/file_kinds.h) of image files.
inline constexpr std::int32_t image_sprite_kind = 5;
inline constexpr std::int32_t image_picture_kind = 17;

// The path of an image file name (narrow, in the ANSI code page): a name
// beginning with image_sprite_prefix is the rest of it in the sprite kind,
// every other name the whole of it in the picture kind (".png", else
// ".jpg"). "" when the name does not convert or the path does not fit.
std::u16string image_file_path(std::string_view name);
// The path of the record's file (its file name read at most 32 bytes).
std::u16string image_file_path(const imageinf_t& record);

// A texture of an image file: make_image_texture (device/texture/file_texture.h).

// The glyph array of an image font: glyph index i at position i.
using image_glyphs_t = std::vector<charcode_entry_t>;
// The kerning of an image font: adjustment by left glyph, then right glyph.
using image_kerning_t = std::map<std::uint16_t, std::map<std::uint16_t, float>>;

// The glyph arrays and kerning maps of the image fonts by font id, filled by
// the text widgets as fonts are first used and kept for the process.
struct image_fonts_t {
    std::map<std::int32_t, std::shared_ptr<const image_glyphs_t>> glyphs;
    std::map<std::int32_t, std::unique_ptr<const image_kerning_t>> kerning;
};

// The process-wide image fonts.
image_fonts_t& image_fonts();

}  // namespace tavrin
