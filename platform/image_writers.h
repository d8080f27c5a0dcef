#pragma once

// Writes screenshots as BMP, packed DIB, uncompressed DDS and JPEG files from
// 32-bit pixels (PNG: platform/png_writer.h).
//
// Pixels are 0xAARRGGBB words, rows from the top. Every writer replaces the
// file, removes a partial file on failure and returns false with the reason
// in `error` (when given) for a size of 0 or above 65535, a pixel count that
// does not match, or a file that cannot be written.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The bytes write_bmp writes, into `out` (replaced), for writers that keep
// the image in memory. Pixel data follows the headers directly.
bool encode_bmp(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb,
                bool file_header, std::vector<std::uint8_t>* out, std::string* error = nullptr);

// A 24-bit bottom-up bitmap; with `file_header` false the packed DIB
// (BITMAPINFOHEADER and pixels, without the 14-byte file header).
bool write_bmp(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> argb, bool file_header, std::string* error = nullptr);

// An uncompressed DDS of one level in X8R8G8B8.
bool write_dds(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> argb, std::string* error = nullptr);

// A baseline JPEG at `quality` (1..100).
bool write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint32_t> argb, int quality, std::string* error = nullptr);

}  // namespace platform
