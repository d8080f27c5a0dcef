#pragma once

// Image files read from memory: PNG (libpng), JPEG (libjpeg-turbo), and our
// own readers of BMP, TGA and DDS (uncompressed, DXT1/3/5, mip levels and
// cube maps), plus the pixel blocks that the image cache keeps (decoded
// pixels behind a small header; never a file on disk).
//
// Every reader checks the sizes and offsets it finds before it trusts them:
// bad bytes give false with a reason, never a crash or an endless loop.
// Decoded pixels are 0xAARRGGBB words, rows from the top.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/fill_free_allocator.h"

namespace platform {

enum class image_file_kind { bmp, jpeg, tga, png, dds, pixels };

// What a file stores per pixel (for choosing a texture format).
enum class image_pixel_kind {
    argb8,  // 8 bits per channel with alpha
    xrgb8,  // 32 bits, no alpha
    rgb8,   // 24 bits
    r5g6b5,
    x1r5g5b5,
    a1r5g5b5,
    a4r4g4b4,
    x4r4g4b4,
    l8,    // grey
    a8,    // alpha only
    a8l8,  // grey with alpha
    p8,    // palette indices
    dxt1,
    dxt3,
    dxt5,
};

// Largest width or height any reader accepts.
inline constexpr std::uint32_t kMaxImageEdge = 16384;

struct image_info {
    image_file_kind kind = image_file_kind::bmp;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mip_levels = 1;  // levels stored (DDS), else 1
    bool cube = false;             // a DDS cube map with all six faces
    image_pixel_kind pixels = image_pixel_kind::argb8;
};

struct image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    pixel_words argb;  // width * height words (resize leaves new ones unset)

    std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
        return argb[std::size_t{y} * width + x];
    }
};

// The kind, size and pixel layout of an image file. False, with the reason
// in `error` (may be null), for bytes that are not a readable image.
bool read_image_info(std::span<const std::uint8_t> bytes, image_info* info, std::string* error);

// Decodes the image: level 0, and the +X face of a cube map.
bool decode_image(std::span<const std::uint8_t> bytes, image* out, std::string* error);

// Decodes the six faces (level 0, in +X, -X, +Y, -Y, +Z, -Z order) of a DDS
// cube map; false for any other image.
bool decode_cube_image(std::span<const std::uint8_t> bytes, std::array<image, 6>* faces,
                       std::string* error);

// The stored bytes of one level of one face of a block-compressed DDS file
// (rows of 4x4 blocks), for copying into a texture of the same format. False
// for other files or a level or face that the file does not hold.
bool dds_compressed_level(std::span<const std::uint8_t> bytes, std::uint32_t face,
                          std::uint32_t level, std::span<const std::uint8_t>* blocks,
                          std::string* error);

// The image cache's block: decoded pixels with their size and the source's
// pixel kind, readable by every function above as kind `pixels`.
std::vector<std::uint8_t> encode_pixel_block(const image& pixels, image_pixel_kind source);

}  // namespace platform
