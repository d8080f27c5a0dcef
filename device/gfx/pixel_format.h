#pragma once

// The pixel formats that textures and plain surfaces hold, their memory
// layouts and conversions from and to 0xAARRGGBB words. Both back ends keep
// pixels in these layouts, so a locked level reads exactly as Direct3D's
// would.
//
// Offered formats: A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4,
// X4R4G4B4, A8, L8, A8L8, the block-compressed DXT1, DXT3 and DXT5 (4x4
// blocks of 8 or 16 bytes; rows of a lock are rows of blocks) and the
// one-channel float formats R16F (IEEE half) and R32F, whose missing green,
// blue and alpha read as 1.

#include <cstdint>

#include "device/gfx/d3d_constants.h"

namespace gfx {

// Whether textures, cube textures and plain surfaces may hold `format`.
bool IsOfferedFormat(D3DFORMAT format);
bool IsBlockFormat(D3DFORMAT format);
// R16F and R32F: one float channel, red.
bool IsFloatFormat(D3DFORMAT format);
// The red value of one pixel of a float format at `bytes` (0 for another
// format), and the reverse.
float ReadFloatPixel(D3DFORMAT format, const std::uint8_t* bytes);
void WriteFloatPixel(D3DFORMAT format, float value, std::uint8_t* bytes);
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
// black with its alpha, float formats as red (0..1 clamped) with green,
// blue and alpha 255. Block formats: `bits` is the first block row.
void ReadPixels(D3DFORMAT format, const std::uint8_t* bits, std::uint32_t pitch,
                std::uint32_t width, std::uint32_t height, std::uint32_t* argb);
// The reverse, rounding each channel to the nearest value of the format;
// L8 keeps the luminance, A8 the alpha.
void WritePixels(D3DFORMAT format, const std::uint32_t* argb, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* bits, std::uint32_t pitch);

// One colour in a non-block format's bytes (PixelBytes of them, little-endian).
std::uint32_t EncodePixel(D3DFORMAT format, D3DCOLOR color);

}  // namespace gfx
