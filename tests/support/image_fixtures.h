#pragma once

// Small image files made by our own writers for the image and texture tests:
// PNG through platform/png_writer, JPEG through libjpeg's compressor, and
// BMP, TGA and DDS by the little writers here.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace image_testing {

using Bytes = std::vector<std::uint8_t>;

// width x height pixels, each with its own colour: red grows with x, green
// with y, blue is `blue`, alpha `alpha`.
platform::image Pattern(std::uint32_t width, std::uint32_t height, std::uint8_t blue = 0x40,
                        std::uint8_t alpha = 0xFF);
// One colour everywhere.
platform::image Solid(std::uint32_t width, std::uint32_t height, std::uint32_t argb);

Bytes PngBytes(const platform::image& pixels, bool keep_alpha);
// Quality 100, 4:4:4; grey keeps only the luminance.
Bytes JpegBytes(const platform::image& pixels, bool grey = false);
// 24 or 32 bits (32 with an alpha mask in a 108-byte header); bottom-up
// unless `top_down`.
Bytes BmpBytes(const platform::image& pixels, int bits, bool top_down = false);
// True colour, 24 or 32 bits (32 with 8 alpha bits); run-length packed when
// `rle`; rows from the top when `top_origin`.
Bytes TgaBytes(const platform::image& pixels, int bits, bool rle = false, bool top_origin = false);

enum class DdsKind { argb8, xrgb8, dxt1, dxt3, dxt5 };
// One face, or six faces of one size for a cube map; `levels` mip levels per
// face, each made from the one before by halving (box filter).
Bytes DdsBytes(const std::vector<platform::image>& faces, DdsKind kind, std::uint32_t levels = 1);

}  // namespace image_testing
