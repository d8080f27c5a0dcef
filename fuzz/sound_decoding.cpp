/*
 * Runs one in-memory sound file twice through the decoder for its kind, under the same limit. The
 * first pass has no place for a block; the second may hand one back, which DecodeSound then owns,
 * measures against the limit, puts through the gain step and frees.
 */
#include "fuzz/sound_decoding.h"

#include <limits>

#include "device/sound/sound_decode.h"
#include "fuzz/fuzz_support.h"
#include "platform/local_memory.h"

namespace fuzz_support {

namespace {

std::uint32_t Run(SoundKind kind, const std::uint8_t* data, std::uint32_t size,
                  const dslib::decode_target& target, PCMWAVEFORMAT* format) {
    switch (kind) {
        case SoundKind::wav:
            return dslib::DecodeWav(data, size, size, u"fuzz.wav", target, format);
        case SoundKind::ogg:
            return dslib::DecodeOgg(data, size, u"fuzz.ogg", target, format);
        case SoundKind::mp3:
            return dslib::DecodeMp3(data, size, u"fuzz.mp3", target, format);
    }
    return 0;
}

}  // namespace

void DecodeSound(SoundKind kind, const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    // 0: no limit; else a limit of up to 64 KiB.
    const std::uint32_t limit = (input.Byte() & 1) ? (input.U32() & 0xFFFF) : 0;
    const std::span<const std::uint8_t> file = input.Rest();
    // The decoders take 32-bit sizes, and the cast below would cut a larger one short.
    if (file.size() > std::numeric_limits<std::uint32_t>::max())
        return;
    const auto bytes = static_cast<std::uint32_t>(file.size());

    PCMWAVEFORMAT format{};
    dslib::decode_target query;
    query.limit = limit;
    (void)Run(kind, file.data(), bytes, query, &format);

    void* block = nullptr;
    dslib::decode_target into;
    into.block = &block;
    into.limit = limit;
    const std::uint32_t got = Run(kind, file.data(), bytes, into, &format);
    // A block left null means there is nothing to scale or free.
    if (block != nullptr) {
        // Limit 0 means unlimited, so it must not be compared with the size.
        if (limit != 0 && got > limit)
            __builtin_trap();
        dslib::ApplyGain(format, block, got, 0.5f);
        LocalFree(block);
    }
}

}  // namespace fuzz_support
