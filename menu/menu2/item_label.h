#pragma once

// Item labels: the text of a grid cell laid out in its cell by the item's
// label bits (squeezed to fit, aligned), measured through a cache kept with
// the item, drawn with an optional outline, and measured with the
// language's trailing-character substitution when the item asks for it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/math/d3dx_math.h"
#include "menu/menu2/grid_item.h"

class D3DFont;
class TextRegex;

namespace menu2 {

// itemFlags label layout bits.
inline constexpr std::uint32_t kLabelSqueezeX = 0x1000;  // fit the cell width less 2
inline constexpr std::uint32_t kLabelSqueezeY = 0x2000;  // fit the cell height
inline constexpr std::uint32_t kLabelCentreX = 0x10000;
inline constexpr std::uint32_t kLabelRight = 0x20000;
inline constexpr std::uint32_t kLabelTop = 0x100000;
inline constexpr std::uint32_t kLabelBottom = 0x200000;
inline constexpr std::uint32_t kLabelBits = 0x333000;

// One substitution: a label whose last non-blank character matches is
// measured with `replacement` in its place.
struct STrailingSubstitution {
    std::shared_ptr<const TextRegex> pattern;  // "^(.*)c(\s*)$", c escaped
    char16_t replacement = 0;
};
using TrailingSubstitutions = std::vector<STrailingSubstitution>;

// One pair per position up to the shorter text's length: the character of
// `characters` (escaped, so any character matches itself) and the one of
// `replacements` at the same position.
TrailingSubstitutions MakeTrailingSubstitutions(std::u16string_view characters,
                                                std::u16string_view replacements);
// The process-wide list from the application texts 227 (characters) and
// 228 (replacements), built on first use.
const TrailingSubstitutions& GetTrailingSubstitutions();
// `text` after every pattern that matches it as a whole: first group,
// replacement, second group.
std::u16string SubstituteTrailing(const TrailingSubstitutions& list, std::u16string_view text);

// The outline's alpha for a text alpha a (0..255): a × (a / 255)^(8^(1/4))
// / √8, truncated and clamped to 0..255 (255 gives 90).
std::uint32_t OutlineAlpha(std::uint32_t textAlpha);
// The eight outline offsets for a font of `fontHeight` pixels: the unit
// directions × max(fontHeight / 24, 0).
std::vector<D3DXVECTOR2> OutlineOffsets(float fontHeight);

// Draws [text, text + length) at (x, y) with `flags`: with an outline
// colour (not 0; its red, green and blue are used, the alpha follows the
// text's) first the outline in one multi-offset draw (flags 0x900 added),
// then the text in `colour`.
void DrawOutlinedText(D3DFont* font, std::int32_t x, std::int32_t y, const char16_t* text,
                      std::size_t length, std::uint32_t flags, std::uint32_t colour,
                      std::uint32_t outlineColour);

// A label in the cell of `p` (see the layout bits); `offset` (may be null)
// shifts it; `length` -1 runs to the terminating NUL. `cache` null or the
// layout bits exactly kLabelTop: drawn at the cell's top-left unmeasured.
void DrawLabelText(const CMenu2Item::SDrawParam& p, D3DFont* font, std::uint32_t colour,
                   std::uint32_t outlineColour, const D3DXVECTOR2* offset, const char16_t* text,
                   std::int32_t length, std::uint32_t layoutBits, SLabelCache* cache);
// DrawLabelText with the item's layout bits and its cache (made when
// missing unless the bits are exactly kLabelTop).
void DrawItemLabel(const CMenu2Item::SDrawParam& p, std::uint32_t colour,
                   std::uint32_t outlineColour, const D3DXVECTOR2* offset, const char16_t* text,
                   std::int32_t length);

}  // namespace menu2
