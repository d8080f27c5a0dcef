#pragma once

// The steps of the sound targets: one decoder run as DirectSound::DecodeFile
// runs it, a size query, then a decode into a new block, with or without a
// limit the first input byte picks.

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

enum class SoundKind { wav, ogg, mp3 };

void DecodeSound(SoundKind kind, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz_support
