// Ogg Vorbis streams through vorbisfile, read from memory.

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/log.h"
#include "device/sound/sound_decode.h"
#include "device/sound/sound_decode_block.h"

namespace dslib {

namespace {

// Turns an Ogg Vorbis file already held in memory into 16-bit PCM. DecodeOgg wraps the bytes in a
// memory_source, and vorbisfile pulls them through the callbacks, which share its read position.
// The stream must be open before its format can be read, and the format is needed to turn the
// frame total into a byte size for the output block. A result of 0 means that nothing was decoded.
struct memory_source {
    const std::uint8_t* data;
    std::size_t size;
    // Stays within 0..size: SeekMemory clamps it and ReadMemory advances only by what it copied,
    // so the subtraction size - position cannot wrap.
    std::size_t position;
};

// Copies whole items up to the end of the data.
std::size_t ReadMemory(void* out, std::size_t item, std::size_t count, void* source) {
    auto* m = static_cast<memory_source*>(source);
    if (item == 0) {
        return 0;
    }
    // The division drops a partial item: with 10 bytes left and items of 4, two items are copied
    // and the position moves by 8.
    const std::size_t items = std::min(count, (m->size - m->position) / item);
    std::memcpy(out, m->data + m->position, items * item);
    m->position += items * item;
    return items;
}

// From the start, the position or the end; a target before the start fails,
// one beyond the end stops at the end.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<memory_source*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<ogg_int64_t>(m->position);
    } else if (whence == SEEK_END) {
        base = static_cast<ogg_int64_t>(m->size);
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // The base is never negative, so only the upper end can overflow; a negative offset is caught
    // by the sign check on the sum.
    if (offset > std::numeric_limits<ogg_int64_t>::max() - base) {
        return -1;
    }
    const ogg_int64_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    m->position = std::min(static_cast<std::size_t>(target), m->size);
    return 0;
}

// The bytes belong to DecodeOgg's caller, so closing the stream releases nothing.
int CloseMemory(void*) {
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<memory_source*>(source)->position);
}

const char* OpenErrorText(int code) {
    switch (code) {
        case OV_EVERSION:
            return "Vorbis version mismatch.";
        case OV_EBADHEADER:
            return "Invalid Vorbis bitstream header.";
        case OV_ENOTVORBIS:
            return "Bitstream does not contain any Vorbis data.";
        case OV_EFAULT:
            return "Internal logic fault; indicates a bug or heap/stack corruption.";
        case OV_EREAD:
            return "A read from media returned an error.";
        default:
            return "Unknown error.";
    }
}

std::uint32_t Fail(const char16_t* path, const char* why) {
    LogPrintfW(u"%S:Ogg/Vorbis Error(%s): %S", "dslib", path, why);
    return 0;
}

// Ends the stream on every path.
struct stream_guard {
    OggVorbis_File* file;
    ~stream_guard() { ov_clear(file); }
};

}  // namespace

std::uint32_t DecodeOgg(const std::uint8_t* data, std::uint32_t size, const char16_t* path,
                        const decode_target& target, PCMWAVEFORMAT* format) {
    memory_source source{data, size, 0};
    const ov_callbacks callbacks{ReadMemory, SeekMemory, CloseMemory, TellMemory};
    OggVorbis_File file;
    const int opened = ov_open_callbacks(&source, &file, nullptr, 0, callbacks);
    if (opened < 0) {
        // A failed open has already cleared the stream.
        return Fail(path, OpenErrorText(opened));
    }
    // Declared after the source, so it is destroyed first and ov_clear still finds the source
    // alive.
    const stream_guard guard{&file};
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels <= 0 || info->channels > 0xFFFF || info->rate <= 0) {
        return Fail(path, "Invalid Vorbis bitstream header.");
    }
    PCMWAVEFORMAT f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<std::uint16_t>(info->channels);
    f.nSamplesPerSec = static_cast<std::uint32_t>(info->rate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<std::uint16_t>(f.nChannels * 2);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    std::uint32_t bytes = target.limit;
    if (bytes == 0) {
        const ogg_int64_t frames = ov_pcm_total(&file, -1);
        if (frames < 0) {
            return Fail(path, "Invalid Vorbis bitstream header.");
        }
        // The total comes from the stream's last page: a damaged file may
        // claim any length.
        if (frames > static_cast<ogg_int64_t>(kMaxDecodedBytes / f.nBlockAlign)) {
            return Fail(path, "The stream is too long to be held as PCM.");
        }
        bytes = static_cast<std::uint32_t>(frames) * f.nBlockAlign;
    }
    *format = f;
    // A size query ends here with the limit itself when one is given, even if the sound is
    // shorter.
    if (target.block == nullptr || bytes == 0) {
        return bytes;
    }
    output_block block(target.block);
    std::uint8_t* out = block.get(bytes);
    if (out == nullptr) {
        return 0;
    }
    std::uint32_t done = 0;
    int section = 0;
    while (done < bytes) {
        // ov_read may return less than requested, hence the loop; the 1 MiB cap keeps the request
        // within an int.
        const int want = static_cast<int>(std::min<std::uint32_t>(bytes - done, 1 << 20));
        const long got =
            ov_read(&file, reinterpret_cast<char*>(out + done), want, 0, 2, 1, &section);
        // Zero is the end of the stream and a negative value an error; either way the PCM decoded
        // so far is kept.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(got);
    }
    // A block supplied by the caller may hold old data: with a limit of 1000 and 600 bytes
    // decoded, the last 400 are cleared and 600 is returned.
    std::memset(out + done, 0, bytes - done);
    if (done == 0) {
        return Fail(path, "The stream holds no sound.");
    }
    // Until this point a newly allocated block is freed on return, so the caller's pointer stays
    // null on failure.
    block.commit();
    return done;
}

}  // namespace dslib
