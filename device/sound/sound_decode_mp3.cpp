// MPEG audio (MP3) through libmpg123, fed from memory.

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/log.h"
#include "device/sound/sound_decode.h"
#include "device/sound/sound_decode_block.h"

namespace dslib {

namespace {

// Result codes of the compression manager whose texts the log lines carry.
constexpr std::uint32_t kNoMemory = 7;       // "memory allocation error."
constexpr std::uint32_t kNotPossible = 512;  // "The requested operation cannot be performed."

std::uint32_t Fail(const char16_t* path, std::uint32_t code) {
    LogPrintfW(u"%S:ACM Error(%s): %S", "dslib", path, AcmErrorText(code));
    return 0;
}

struct handle_deleter {
    void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};
using handle_ptr = std::unique_ptr<mpg123_handle, handle_deleter>;

// A decoder for 16-bit output at any rate and channel count of the stream.
handle_ptr OpenDecoder(int* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    handle_ptr h(mpg123_new(nullptr, error));
    if (!h) {
        return h;
    }
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    *error = mpg123_open_feed(h.get());
    if (*error != MPG123_OK) {
        h.reset();
    }
    return h;
}

}  // namespace

std::uint32_t DecodeMp3(const std::uint8_t* data, std::uint32_t size, const char16_t* path,
                        const decode_target& target, PCMWAVEFORMAT* format) {
    if (size >= 128 && std::memcmp(data + size - 128, "TAG", 3) == 0) {
        size -= 128;
    }
    int error = MPG123_OK;
    const handle_ptr decoder = OpenDecoder(&error);
    if (!decoder) {
        return Fail(path, error == MPG123_OUT_OF_MEM ? kNoMemory : kNotPossible);
    }
    if (mpg123_feed(decoder.get(), data, size) != MPG123_OK) {
        return Fail(path, kNoMemory);
    }
    // Decode everything that is there (up to the limit); a damaged frame is
    // skipped by the decoder's resynchronisation, and the end of the input
    // ends the loop.
    const std::uint32_t cap = target.limit != 0 ? target.limit : kMaxDecodedBytes;
    std::vector<std::uint8_t> pcm;
    std::uint8_t chunk[16384];
    bool too_long = false;
    int idle = 0;
    for (;;) {
        std::size_t done = 0;
        const int r = mpg123_read(decoder.get(), chunk, sizeof chunk, &done);
        if (done > 0) {
            const std::size_t room = cap - pcm.size();
            if (done > room) {
                too_long = target.limit == 0;
                done = room;
            }
            try {
                pcm.insert(pcm.end(), chunk, chunk + done);
            } catch (const std::bad_alloc&) {
                return 0;
            }
            if (pcm.size() >= cap) {
                break;
            }
        }
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
            // Progress is either output or a format change; stop on neither.
            idle = done == 0 && r == MPG123_OK ? idle + 1 : 0;
            if (idle > 16) {
                break;
            }
            continue;
        }
        break;  // MPG123_NEED_MORE (input used up), MPG123_DONE or an error
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (too_long) {
        return Fail(path, kNoMemory);
    }
    if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK || pcm.empty() ||
        rate <= 0 || (channels != 1 && channels != 2)) {
        return Fail(path, kNotPossible);
    }
    PCMWAVEFORMAT f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<std::uint16_t>(channels);
    f.nSamplesPerSec = static_cast<std::uint32_t>(rate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<std::uint16_t>(channels * 2);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    *format = f;
    const auto decoded = static_cast<std::uint32_t>(pcm.size());
    if (target.block == nullptr) {
        return decoded;
    }
    // With a limit the block holds the limit, so a buffer of that size can
    // be made from it even when the sound is shorter.
    const std::uint32_t bytes = target.limit != 0 ? target.limit : decoded;
    output_block block(target.block);
    std::uint8_t* out = block.get(bytes);
    if (out == nullptr) {
        return 0;
    }
    std::memcpy(out, pcm.data(), decoded);
    std::memset(out + decoded, 0, bytes - decoded);
    block.commit();
    return decoded;
}

}  // namespace dslib
