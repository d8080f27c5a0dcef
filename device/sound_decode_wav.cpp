// PCM WAV files with the fixed 44-byte header.

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "device/sound_decode.h"
#include "device/sound_decode_block.h"

namespace dslib {

namespace {

std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Read16(p)) | static_cast<std::uint32_t>(Read16(p + 2)) << 16;
}

std::uint32_t Fail(const char16_t* path, const char* why) {
    LogPrintfW(u"%S:WAV Error(%s): %S", "dslib", path, why);
    return 0;
}

constexpr std::uint32_t kHeaderSize = 44;

}  // namespace

std::uint32_t DecodeWav(const std::uint8_t* data, std::uint32_t size, std::uint64_t file_size,
                        const char16_t* path, const decode_target& target, PCMWAVEFORMAT* format) {
    if (size < kHeaderSize) {
        return Fail(path, "The file is shorter than a WAV header.");
    }
    PCMWAVEFORMAT f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = Read16(data + 22);
    f.nSamplesPerSec = Read32(data + 24);
    f.nBlockAlign = Read16(data + 32);
    f.wBitsPerSample = Read16(data + 34);
    // The header's own bytes-per-second field (offset 28) is not trusted.
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.nBlockAlign == 0) {
        return Fail(path, "The WAV header has no channels, rate or block size.");
    }
    // A data size beyond the end of the file (a cut file, or a writer that
    // never filled it in) counts only what the file holds.
    const std::uint32_t data_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        Read32(data + 40), std::max<std::uint64_t>(file_size, size) - kHeaderSize));
    *format = f;
    const std::uint32_t result = target.limit != 0 ? target.limit : data_size;
    if (target.block == nullptr || result == 0) {
        return result;
    }
    output_block block(target.block);
    std::uint8_t* out = block.get(result);
    if (out == nullptr) {
        return 0;
    }
    const std::uint32_t copied = std::min({data_size, result, size - kHeaderSize});
    std::memcpy(out, data + kHeaderSize, copied);
    std::memset(out + copied, 0, result - copied);
    block.commit();
    return result;
}

}  // namespace dslib
