#pragma once

// The pixel formats that textures and plain surfaces hold, their memory
// layouts and conversions from and to 0xAARRGGBB words. Both back ends keep
// pixels in these layouts, so a locked level reads exactly as Direct3D's
// would.
//
// Offered formats: A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4,
// X4R4G4B4, A8, L8, A8L8 and the block-compressed DXT1, DXT3 and DXT5 (4x4
// blocks of 8 or 16 bytes; rows of a lock are rows of blocks).

#include <cstdint>

#include "device/gfx/d3d_constants.h"

namespace gfx {

// Whether textures, cube textures and plain surfaces may hold `format`.
bool IsOfferedFormat(D3DFORMAT format);
bool IsBlockFormat(D3DFORMAT format);
bool FormatHasAlpha(D3DFORMAT format);

// Bytes from one row (of pixels, or of blocks) to the next for `width`
// pixels, and the number of such rows for `height` pixels.
std::uint32_t PitchOf(D3DFORMAT format, std::uint32_t width);
std::uint32_t RowsOf(D3DFORMAT format, std::uint32_t height);
// Bytes of a tightly packed width x height level.
std::uint64_t LevelBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height);
// Bytes of one pixel; 0 for block formats.
std::uint32_t PixelBytes(D3DFORMAT format);

// Size of mip level `level` of an edge: halved per level, at least 1.
std::uint32_t LevelEdge(std::uint32_t edge, std::uint32_t level);
// Levels of the whole chain down to 1x1.
std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height);

// `width` x `height` pixels at `bits` (rows `pitch` bytes apart) to ARGB
// words (`width` per row). X formats read with alpha 255, L8 as grey, A8 as
// black with its alpha. Block formats: `bits` is the first block row.
void ReadPixels(D3DFORMAT format, const std::uint8_t* bits, std::uint32_t pitch,
                std::uint32_t width, std::uint32_t height, std::uint32_t* argb);
// The reverse, rounding each channel to the nearest value of the format;
// L8 keeps the luminance, A8 the alpha.
void WritePixels(D3DFORMAT format, const std::uint32_t* argb, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* bits, std::uint32_t pitch);

// One colour in a non-block format's bytes (PixelBytes of them, little-endian).
std::uint32_t EncodePixel(D3DFORMAT format, D3DCOLOR color);

}  // namespace gfx
