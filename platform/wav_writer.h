#pragma once

// Writes PCM WAV files with the canonical 44-byte header (RIFF, "fmt " of 16
// bytes, "data"), the layout that the sound decoder reads.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/win32_types.h"

namespace platform {

// The whole file: the header with `format` (average bytes per second and
// block align as given) and the data. Empty when the data does not fit a
// RIFF file (4 GiB less the header).
std::vector<std::uint8_t> make_wav(const PCMWAVEFORMAT& format, std::span<const std::uint8_t> data);

// Writes make_wav's bytes to `path`, replacing the file. False, with the
// reason in `error` when given, when the data is too large or the file
// cannot be written (a partial file is removed).
bool write_wav(const std::filesystem::path& path, const PCMWAVEFORMAT& format,
               std::span<const std::uint8_t> data, std::string* error = nullptr);

}  // namespace platform
