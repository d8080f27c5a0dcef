// PCM WAV files: the fixed 44-byte header, or, when a RIFF file's header is
// not laid out that way (a longer format chunk, chunks before the data), its
// "fmt " and "data" chunks found by walking the chunk list.

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "device/sound/sound_decode.h"
#include "device/sound/sound_decode_block.h"

namespace dslib {

namespace {

std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Read16(p)) | static_cast<std::uint32_t>(Read16(p + 2)) << 16;
}

std::uint32_t FailWav(const char16_t* path, const char* why) {
    LogPrintfW(u"%S:WAV Error(%s): %S", "dslib", path, why);
    return 0;
}

constexpr std::uint32_t kHeaderSize = 44;

bool Tag(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

bool IsRiffWave(const std::uint8_t* data, std::uint32_t size) {
    return size >= 12 && Tag(data, "RIFF") && Tag(data + 8, "WAVE");
}

// Where the format fields and the samples are, and how many sample bytes
// the header names.
struct wav_layout {
    std::uint32_t format_at = 20;  // the format chunk's body
    std::uint32_t data_at = kHeaderSize;
    std::uint32_t data_size = 0;
};

// Walks the chunks of a RIFF WAVE file for "fmt " (at least 16 bytes) and
// "data". False when either is missing from the bytes read.
bool FindChunks(const std::uint8_t* data, std::uint32_t size, wav_layout& layout) {
    bool have_format = false;
    bool have_data = false;
    std::uint64_t at = 12;
    while (at + 8 <= size && !(have_format && have_data)) {
        const std::uint8_t* chunk = data + at;
        const std::uint32_t chunk_size = Read32(chunk + 4);
        if (!have_format && Tag(chunk, "fmt ") && chunk_size >= 16 && at + 8 + 16 <= size) {
            layout.format_at = static_cast<std::uint32_t>(at + 8);
            have_format = true;
        } else if (!have_data && Tag(chunk, "data")) {
            layout.data_at = static_cast<std::uint32_t>(at + 8);
            layout.data_size = chunk_size;
            have_data = true;
        }
        at += 8 + std::uint64_t{chunk_size} + (chunk_size & 1u);  // chunks are word aligned
    }
    return have_format && have_data;
}

}  // namespace

bool IsCanonicalWavHeader(const std::uint8_t* data, std::uint32_t size) {
    return size >= kHeaderSize &&
           (!IsRiffWave(data, size) ||
            (Tag(data + 12, "fmt ") && Read32(data + 16) == 16 && Tag(data + 36, "data")));
}

std::uint32_t DecodeWav(const std::uint8_t* data, std::uint32_t size, std::uint64_t file_size,
                        const char16_t* path, const decode_target& target, PCMWAVEFORMAT* format) {
    if (size < kHeaderSize) {
        return FailWav(path, "The file is shorter than a WAV header.");
    }
    wav_layout layout;
    layout.data_size = Read32(data + 40);
    if (!IsCanonicalWavHeader(data, size)) {
        if (!FindChunks(data, size, layout)) {
            return FailWav(path, "The WAV file has no format or data chunk.");
        }
        const std::uint16_t tag = Read16(data + layout.format_at);
        if (tag != WAVE_FORMAT_PCM && tag != 0xFFFE) {  // 0xFFFE: the extensible form
            return FailWav(path, "The WAV file does not hold PCM samples.");
        }
    }
    const std::uint8_t* fields = data + layout.format_at;
    PCMWAVEFORMAT f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = Read16(fields + 2);
    f.nSamplesPerSec = Read32(fields + 4);
    f.nBlockAlign = Read16(fields + 12);
    f.wBitsPerSample = Read16(fields + 14);
    // The header's own bytes-per-second field (offset 28) is not trusted.
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.nBlockAlign == 0) {
        return FailWav(path, "The WAV header has no channels, rate or block size.");
    }
    // A data size beyond the end of the file (a cut file, or a writer that
    // never filled it in) counts only what the file holds.
    const std::uint32_t data_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        layout.data_size, std::max<std::uint64_t>(file_size, size) - layout.data_at));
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
    const std::uint32_t copied = std::min({data_size, result, size - layout.data_at});
    std::memcpy(out, data + layout.data_at, copied);
    std::memset(out + copied, 0, result - copied);
    block.commit();
    return result;
}

}  // namespace dslib
