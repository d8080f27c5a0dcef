#pragma once

// Writes PNG files (screenshots, tool output) from 32-bit pixels.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Writes `width` x `height` pixels given as 0xAARRGGBB words, rows from the
// top, to `path` as an 8-bit PNG: RGB when `keep_alpha` is false (alpha
// dropped), RGBA otherwise. The file is replaced. False, with the reason in
// `error` when given, when the sizes do not match the pixels, a size is 0 or
// above 65535, or the file cannot be written (a partial file is removed).
bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint32_t> argb, bool keep_alpha, std::string* error = nullptr);

// The bytes write_png writes, into `out` (replaced; emptied on failure), for
// writers that keep the file in memory. Fails as write_png does, and when
// the encoder fails.
bool encode_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint32_t> argb,
                bool keep_alpha, std::vector<std::uint8_t>* out, std::string* error = nullptr);

}  // namespace platform
