// WAV sound files (device/sound_decode.h) decoded from memory. Input: one
// byte choosing a limit (odd: a u32 limit follows), then the file.

#include "fuzz/fuzz_support.h"
#include "fuzz/sound_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::DecodeSound(fuzz_support::SoundKind::wav, data, size);
    return 0;
}
