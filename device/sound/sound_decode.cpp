// DirectSound::DecodeFile: reading the file, telling its kind, the gain.

#include "device/sound/sound_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/files/file_access.h"
#include "device/sound/direct_sound.h"
#include "device/sound/sound_decode_block.h"
#include "platform/local_memory.h"

namespace dslib {

output_block::~output_block() {
    if (made_ != nullptr) {
        LocalFree(made_);
    }
}

std::uint8_t* output_block::get(std::uint32_t bytes) {
    if (*slot_ != nullptr) {
        return static_cast<std::uint8_t*>(*slot_);
    }
    if (made_ == nullptr) {
        made_ = LocalAlloc(LPTR, bytes);
    }
    return static_cast<std::uint8_t*>(made_);
}

void output_block::commit() {
    if (made_ != nullptr) {
        *slot_ = made_;
        made_ = nullptr;
    }
}

namespace {

// x truncated toward zero and kept within lo..hi; NaN gives 0.
std::int32_t TruncateClamped(float x, std::int32_t lo, std::int32_t hi) {
    if (std::isnan(x)) {
        return 0;
    }
    return static_cast<std::int32_t>(
        std::trunc(std::clamp(x, static_cast<float>(lo), static_cast<float>(hi))));
}

}  // namespace

void ApplyGain(const PCMWAVEFORMAT& format, void* block, std::uint32_t bytes, float gain) {
    auto* p = static_cast<std::uint8_t*>(block);
    if (format.wBitsPerSample == 16) {
        for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
            std::int16_t v;
            std::memcpy(&v, p + i, 2);
            v = static_cast<std::int16_t>(TruncateClamped(v * gain, -32768, 32767));
            std::memcpy(p + i, &v, 2);
        }
    } else if (format.wBitsPerSample == 8) {
        for (std::uint32_t i = 0; i < bytes; ++i) {
            const std::int32_t v = TruncateClamped((p[i] - 128) * gain, -128, 127);
            p[i] = static_cast<std::uint8_t>(v + 128);
        }
    }
}

const char* AcmErrorText(std::uint32_t code) {
    switch (code) {
        case 1:
            return "unspecified error.";
        case 2:
            return "device ID out of range.";
        case 3:
            return "driver failed enable.";
        case 4:
            return "device already allocated.";
        case 5:
            return "device handle is invalid.";
        case 6:
            return "no device driver present.";
        case 7:
            return "memory allocation error.";
        case 8:
            return "function isn't supported.";
        case 9:
            return "error value out of range.";
        case 10:
            return "invalid flag passed.";
        case 11:
            return "invalid parameter passed.";
        case 12:
            return "handle being used.";
        case 13:
            return "specified alias not found.";
        case 14:
            return "bad registry database.";
        case 15:
            return "registry key not found.";
        case 16:
            return "registry read error.";
        case 17:
            return "registry write error.";
        case 18:
            return "registry delete error.";
        case 19:
            return "registry value not found.";
        case 20:
            return "driver does not call DriverCallback.";
        case 21:
            return "more data to be returned.";
        case 512:
            return "The requested operation cannot be performed.";
        case 513:
            return "busy.";
        case 514:
            return "The stream header specified in pash is currently not prepared.";
        case 515:
            return "The user chose the Cancel button or the Close command on the System menu to "
                   "close the dialog box.";
        default:
            return "unknown error.";
    }
}

}  // namespace dslib

namespace {

constexpr std::uint32_t kWavHeaderSize = 44;

// The size of an ID3v2 tag at the start of `data` (its four size bytes of 7
// bits each, plus the 10-byte tag header), or 0 when there is none.
std::uint64_t Id3TagSize(const std::uint8_t* data, std::uint32_t size) {
    if (size < 10 || std::memcmp(data, "ID3", 3) != 0) {
        return 0;
    }
    std::uint64_t n = 0;
    for (int i = 6; i < 10; ++i) {
        n = n << 7 | (data[i] & 0x7Fu);
    }
    return n + 10;
}

// The size of the file when only its start was read.
std::uint64_t WholeFileSize(const char16_t* path, std::uint32_t read) {
    FileFindData find;
    if (FileExists(path, &find, nullptr) && find.size >= read) {
        return find.size;
    }
    return read;
}

// What the bytes hold, and where the sound starts after an ID3 tag.
enum class sound_kind { wav, mp3, ogg };
struct sound_start {
    sound_kind kind = sound_kind::wav;
    std::uint32_t offset = 0;
};

sound_start Classify(const std::uint8_t* data, std::uint32_t size) {
    sound_start s;
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0) {
        // A tag that claims more than the file is no tag: read as WAV.
        const std::uint64_t tag = Id3TagSize(data, size);
        if (tag == 0 || tag > size) {
            return s;
        }
        s.offset = static_cast<std::uint32_t>(tag);
    }
    const std::uint8_t* at = data + s.offset;
    const std::uint32_t left = size - s.offset;
    if (left >= 2 && at[0] == 0xFF && (at[1] & 0xE0) == 0xE0) {
        s.kind = sound_kind::mp3;
    } else if (left >= 3 && std::memcmp(at, "Ogg", 3) == 0) {
        s.kind = sound_kind::ogg;
    }
    return s;
}

}  // namespace

std::uint32_t DirectSound::DecodeFile(const char16_t* path, PCMWAVEFORMAT* format, void** block,
                                      std::uint32_t limit, float gain) {
    if (path == nullptr) {
        return 0;
    }
    // A size query reads just the WAV header; a limited decode reads the
    // header and at most `limit` bytes more.
    std::uint32_t maximum = 0;
    if (limit != 0 || block == nullptr) {
        maximum = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{limit} + kWavHeaderSize, 0xFFFFFFFFu));
    }
    std::uint32_t size = 0;
    void* file = LoadLocalizedFile(path, &size, maximum);
    if (file == nullptr) {
        return 0;
    }
    sound_start start = Classify(static_cast<const std::uint8_t*>(file), size);
    const bool cut = maximum != 0 && size == maximum;
    if (cut && (start.kind != sound_kind::wav ||
                !dslib::IsCanonicalWavHeader(static_cast<const std::uint8_t*>(file) + start.offset,
                                             size - start.offset))) {
        // The cap counts PCM bytes of a WAV file with the fixed header; a
        // compressed stream cut there may lose its headers or its end (and
        // so its length), and a WAV file with other chunks may have its data
        // chunk further on, so these are read whole.
        LocalFree(file);
        file = LoadLocalizedFile(path, &size, 0);
        if (file == nullptr) {
            return 0;
        }
        start = Classify(static_cast<const std::uint8_t*>(file), size);
    }
    const std::uint8_t* at = static_cast<const std::uint8_t*>(file) + start.offset;
    const std::uint32_t left = size - start.offset;
    const dslib::decode_target target{block, limit};
    PCMWAVEFORMAT decoded{};
    std::uint32_t bytes = 0;
    switch (start.kind) {
        case sound_kind::mp3:
            bytes = dslib::DecodeMp3(at, left, path, target, &decoded);
            break;
        case sound_kind::ogg:
            bytes = dslib::DecodeOgg(at, left, path, target, &decoded);
            break;
        case sound_kind::wav: {
            const std::uint64_t whole = cut ? WholeFileSize(path, size) : size;
            bytes = dslib::DecodeWav(at, left, whole - start.offset, path, target, &decoded);
            break;
        }
    }
    LocalFree(file);
    if (bytes == 0) {
        return 0;
    }
    if (block != nullptr && gain != 1.0f && decoded.wFormatTag == WAVE_FORMAT_PCM) {
        dslib::ApplyGain(decoded, *block, bytes, gain);
    }
    if (format != nullptr) {
        *format = decoded;
    }
    return bytes;
}
