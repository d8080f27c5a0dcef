#pragma once

// Glyph coverage into glyph-page texels. The coverage of a pixel is the
// 6-bit green channel c of the RGB565 glyph bitmap (white drawn on black).
// With gamma percent p not 0, a = min(63, truncate((c / 64)^(p / 100) * 64))
// for c > 0; with p = 0, a = c. Colour channels are always white; a texel of
// coverage 0 is 0 in every format.
//
//   A8R8G8B8        alpha a * 4 + 3, colour 0xFFFFFF
//   A8              alpha a * 4 + 3
//   A8L8, A8R3G3B2  high byte a * 4 + 3, low byte 0xFF
//   A4R4G4B4        alpha nibble: the top 4 bits of c (gamma applied over 16
//                   levels), colour bits set
//   A4L4            alpha nibble as above, luminance 0xF
//   A1R5G5B5        alpha bit: the top bit of c, colour bits set
//   A2B10G10R10     alpha: the top 2 bits of c (gamma over 4 levels), colour
//                   bits set

#include <cstddef>
#include <cstdint>

#include "device/gfx/d3d_constants.h"

// The 6-bit coverage after gamma.
std::uint32_t GammaCoverage(std::uint32_t coverage, std::uint32_t gammaPercent);

// Converts `width` x `height` RGB565 pixels (rows `sourceStride` pixels
// apart) into texels of `format` at `destination` (rows `destinationPitch`
// bytes apart). D3DERR_WRONGTEXTUREFORMAT for a format not in the table,
// E_INVALIDARG for null pointers or a pitch too small for the width.
HRESULT ConvertGlyphCoverage(const std::uint16_t* source, std::size_t sourceStride,
                             std::uint32_t width, std::uint32_t height, void* destination,
                             std::int32_t destinationPitch, D3DFORMAT format,
                             std::uint32_t gammaPercent);
