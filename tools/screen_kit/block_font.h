#pragma once

// Block letters for placeholder pictures: digits, upper-case letters, space
// and '-' on a grid of 5 x 7 blocks, drawn as rectangles so that a picture
// looks the same on every machine (no font file is involved).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace screen_kit {

inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 7;

// Rows from the top, bit 4 the leftmost column. nullopt for a character the
// font lacks (lower-case letters count as their capitals).
std::optional<std::array<std::uint8_t, kGlyphRows>> block_glyph(char c);

// Whether block (column, row) of `c` is set; false outside the grid and for
// a character the font lacks.
bool glyph_block(char c, int column, int row);

// Whether every character of `text` has a glyph.
bool block_text_drawable(std::string_view text);

}  // namespace screen_kit
