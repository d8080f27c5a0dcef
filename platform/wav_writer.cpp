/*
 * Builds a PCM WAV image in memory and writes it to disk in one piece. make_wav does the layout
 * and the size check; write_wav relies on its empty result to mean refusal, which is unambiguous
 * because even a file without samples has the 44 header bytes.
 */
#include "platform/wav_writer.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

// Stores the low byte first, as RIFF requires, and works at odd addresses because it writes single
// bytes.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v));
    put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

constexpr std::size_t header_size = 44;

}  // namespace

std::vector<std::uint8_t> make_wav(const PCMWAVEFORMAT& format,
                                   std::span<const std::uint8_t> data) {
    // The RIFF size field counts everything after its own 8 bytes, so the data plus 36 must fit 32
    // bits.
    if (data.size() > 0xFFFFFFFFu - (header_size - 8)) {
        return {};
    }
    const auto n = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint8_t> file(header_size + data.size());
    std::uint8_t* p = file.data();
    std::memcpy(p, "RIFF", 4);
    // For 1000 data bytes this field holds 1036, the data size at offset 40 holds 1000, and the
    // file has 1044 bytes.
    put32(p + 4, n + static_cast<std::uint32_t>(header_size - 8));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16);
    put16(p + 20, format.wFormatTag);
    put16(p + 22, format.nChannels);
    put32(p + 24, format.nSamplesPerSec);
    put32(p + 28, format.nAvgBytesPerSec);
    put16(p + 32, format.nBlockAlign);
    put16(p + 34, format.wBitsPerSample);
    std::memcpy(p + 36, "data", 4);
    put32(p + 40, n);
    if (!data.empty()) {
        std::memcpy(p + header_size, data.data(), data.size());
    }
    return file;
}

bool write_wav(const std::filesystem::path& path, const PCMWAVEFORMAT& format,
               std::span<const std::uint8_t> data, std::string* error) {
    const std::vector<std::uint8_t> file = make_wav(format, data);
    if (file.empty()) {
        if (error != nullptr) {
            *error = "sound data too large for a WAV file";
        }
        return false;
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(file.data()),
                      static_cast<std::streamsize>(file.size()));
            // Closing flushes the buffer, so a full disk may only show here; the stream is
            // therefore tested again afterwards.
            out.close();
            if (out) {
                return true;
            }
        }
    }
    std::error_code ec;
    // The stream's scope has ended, so the file is no longer held open. The error_code form keeps
    // a failed removal from throwing.
    std::filesystem::remove(path, ec);
    if (error != nullptr) {
        *error = "cannot write " + path.string();
    }
    return false;
}

}  // namespace platform
