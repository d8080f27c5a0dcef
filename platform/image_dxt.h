#pragma once

// The block-compressed pixel formats DXT1, DXT3 and DXT5: 4x4 pixel blocks of
// 8 (DXT1) or 16 bytes. Decoding follows the formats' definition; encoding
// fits each block's colours (and DXT5 alphas) between their extremes, which
// is quick and good enough for textures made at load time.

#include <cstdint>

namespace platform {

enum class dxt_kind { dxt1, dxt3, dxt5 };

inline constexpr std::uint32_t dxt_block_bytes(dxt_kind kind) {
    return kind == dxt_kind::dxt1 ? 8u : 16u;
}

// One block to 16 pixels (0xAARRGGBB, rows of 4 from the top).
void decode_dxt_block(dxt_kind kind, const std::uint8_t* block, std::uint32_t pixels[16]);

// 16 pixels to one block. DXT1 uses its transparent mode when a pixel's
// alpha is below 128.
void encode_dxt_block(dxt_kind kind, const std::uint32_t pixels[16], std::uint8_t* block);

// A whole picture: `blocks` holds ceil(width / 4) * ceil(height / 4) blocks,
// rows of blocks `pitch` bytes apart; `argb` receives width * height pixels.
void decode_dxt(dxt_kind kind, const std::uint8_t* blocks, std::uint32_t pitch, std::uint32_t width,
                std::uint32_t height, std::uint32_t* argb);
// The reverse; edge blocks repeat the last row and column.
void encode_dxt(dxt_kind kind, const std::uint32_t* argb, std::uint32_t width, std::uint32_t height,
                std::uint8_t* blocks, std::uint32_t pitch);

}  // namespace platform
