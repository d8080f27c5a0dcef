#pragma once

// Inside the image readers (platform/image.h): one reader per file kind and
// the little-endian accessors they share. Not for use outside platform/.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/image.h"

namespace platform::image_detail {

using bytes_t = std::span<const std::uint8_t>;

inline bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A colour channel of a masked pixel format (BMP bit fields, DDS masks): the
// channel's bits through its mask, scaled to 8 bits with rounding; `absent`
// for a channel without a mask.
struct mask_channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit mask_channel(std::uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    std::uint32_t get(std::uint32_t v, std::uint32_t absent) const {
        if (!mask)
            return absent;
        const std::uint32_t raw = (v & mask) >> shift;
        return static_cast<std::uint32_t>((std::uint64_t{raw} * 255 + max / 2) / max);
    }
};

// Width and height both in 1..kMaxImageEdge.
inline bool size_ok(std::uint64_t width, std::uint64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageEdge && height <= kMaxImageEdge;
}

// Whether a compressed file of `stored` bytes can hold a width x height image
// when its coding spends at least one byte per `pixels_per_byte` pixels. A
// small file that claims a huge size is refused before its pixels are
// allocated (a few dozen bytes could otherwise cost a gigabyte).
inline bool can_hold(std::size_t stored, std::uint64_t width, std::uint64_t height,
                     std::uint64_t pixels_per_byte) {
    return std::uint64_t{stored} * pixels_per_byte >= width * height;
}

// Sizes the pixels of `out`, left unset: every reader writes each pixel of
// the image it returns (decode_image empties the image of a failed read).
inline void make_image(image* out, std::uint32_t width, std::uint32_t height) {
    out->width = width;
    out->height = height;
    out->argb.clear();
    out->argb.resize(std::size_t{width} * height);
}

bool png_info(bytes_t bytes, image_info* info, std::string* error);
bool png_decode(bytes_t bytes, image* out, std::string* error);
bool jpeg_info(bytes_t bytes, image_info* info, std::string* error);
bool jpeg_decode(bytes_t bytes, image* out, std::string* error);
bool bmp_info(bytes_t bytes, image_info* info, std::string* error);
bool bmp_decode(bytes_t bytes, image* out, std::string* error);
bool tga_info(bytes_t bytes, image_info* info, std::string* error);
bool tga_decode(bytes_t bytes, image* out, std::string* error);
bool dds_info(bytes_t bytes, image_info* info, std::string* error);
// Level 0 of `face` (0 for a plain texture).
bool dds_decode(bytes_t bytes, std::uint32_t face, image* out, std::string* error);

bool looks_like_png(bytes_t bytes);
bool looks_like_jpeg(bytes_t bytes);
bool looks_like_bmp(bytes_t bytes);
bool looks_like_dds(bytes_t bytes);

}  // namespace platform::image_detail
