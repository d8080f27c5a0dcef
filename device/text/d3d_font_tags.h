#pragma once

// The readings of text tags: colour tags "[AARRGGBB]", icon tags "{index}"
// and rotation tags "<angle:x,y>". Unreadable numbers read as 0.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/gfx/d3d_constants.h"

// A hexadecimal number as the C library's wide unsigned conversion reads it:
// leading white space, an optional sign, an optional "0x", then hex digits;
// values past 32 bits saturate to 0xFFFFFFFF, a "-" negates.
std::uint32_t ParseTagHex(std::u16string_view text);

// An optional "+" or "-" and a decimal integer at `at`, which is advanced
// past what was read. No digits read as 0; values saturate at 32 bits.
std::int32_t ParseTagNumber(std::u16string_view text, std::size_t& at);

// The colour of a colour tag's `text` over `baseColour`: the base colour for
// an empty tag or with flag 0x100; otherwise the tag's number, alpha 0xFF
// when below 0x1000000, its alpha times the base colour's alpha / 255.
D3DCOLOR ApplyColourTag(std::u16string_view text, std::uint32_t flags, D3DCOLOR baseColour);

// `colour`'s alpha with the lightness (half the sum of the largest and the
// smallest of red, green and blue) in all three channels.
D3DCOLOR ToGrayColour(D3DCOLOR colour);

// A rotation tag: angle (degrees), then after ":" a y offset, and after a
// "," following that, the value before it as the x offset and the next as
// the y offset. Offsets are percent of `fontHeight`.
struct D3DFontRotation {
    float angle = 0.0f;  // radians
    float x = 0.0f;      // pixels
    float y = 0.0f;
};
D3DFontRotation ParseRotationTag(std::u16string_view text, std::int32_t fontHeight);
