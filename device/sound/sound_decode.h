#pragma once

// The decoders behind DirectSound::DecodeFile (device/direct_sound.h): one
// per kind of sound file, each over the file's bytes in memory. Each returns
// the PCM bytes and fills `format`, or returns 0 after logging why with the
// path:
//   "dslib:WAV Error(<path>): <text>"
//   "dslib:Ogg/Vorbis Error(<path>): <text>"
//   "dslib:ACM Error(<path>): <text>"   (MP3)
// A failed allocation returns 0 without a line.

#include <cstdint>

#include "platform/win32_types.h"

namespace dslib {

// Where a decoder's PCM goes.
struct decode_target {
    // Null: a size query, nothing is decoded into a block. Else *block is
    // the caller's block (which must hold the result), or null to receive a
    // new zero-filled LocalAlloc block on success.
    void** block = nullptr;
    // 0: none. Else the result is at most `limit`, and the block holds
    // exactly `limit` bytes, zero after the decoded sound.
    std::uint32_t limit = 0;
};

// A PCM WAV file read by its fixed 44-byte header: channels at offset 22,
// rate at 24, block align at 32, bits at 34, data size at 40, samples from
// 44. A RIFF WAVE file laid out otherwise is read from its "fmt " and
// "data" chunks instead (refused when either is missing or the samples are
// not PCM). The data size is trusted only as far as the file reaches
// (`file_size`: the whole file's size, which may exceed the bytes given).
// The result is the limit when one is given, else the data size.
// Whether the fixed 44-byte layout holds: true for a RIFF WAVE file with a
// 16-byte "fmt " chunk at 12 and "data" at 36, and for any other bytes of
// at least 44 (read by the fixed layout as they are); false when a RIFF
// WAVE file must be walked by its chunks.
bool IsCanonicalWavHeader(const std::uint8_t* data, std::uint32_t size);

std::uint32_t DecodeWav(const std::uint8_t* data, std::uint32_t size, std::uint64_t file_size,
                        const char16_t* path, const decode_target& target, PCMWAVEFORMAT* format);

// An Ogg Vorbis stream, decoded to 16-bit PCM at the stream's channels and
// rate. The size is the limit, or else the stream's total; the result is
// what could be read.
std::uint32_t DecodeOgg(const std::uint8_t* data, std::uint32_t size, const char16_t* path,
                        const decode_target& target, PCMWAVEFORMAT* format);

// MPEG audio starting at a frame header, decoded to 16-bit PCM at the
// stream's channels and rate. A trailing 128-byte "TAG" block is dropped.
std::uint32_t DecodeMp3(const std::uint8_t* data, std::uint32_t size, const char16_t* path,
                        const decode_target& target, PCMWAVEFORMAT* format);

// Scales every sample of `bytes` bytes of PCM by `gain`, truncating: 16-bit
// samples within -32768..32767, 8-bit ones (unsigned, silence at 128)
// within 0..255. Other sample sizes are left alone.
void ApplyGain(const PCMWAVEFORMAT& format, void* block, std::uint32_t bytes, float gain);

// The text of an Audio Compression Manager or multimedia system result code
// ("unknown error." for codes it does not know).
const char* AcmErrorText(std::uint32_t code);

// Decoded sounds larger than this cannot become a sound buffer and are
// refused.
inline constexpr std::uint32_t kMaxDecodedBytes = DSBSIZE_MAX;

}  // namespace dslib
