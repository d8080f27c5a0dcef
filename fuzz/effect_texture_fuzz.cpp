// Effect texture files as the effect runtime asks them for their pixel
// format: the first byte picks the display format, the rest is the file.

#include <array>
#include <span>

#include "effect/runtime/effect_resources.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    constexpr std::array<D3DFORMAT, 6> kDisplays = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                                    D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
                                                    D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN};
    const D3DFORMAT display = kDisplays[data[0] % kDisplays.size()];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const D3DFORMAT format = tavrin::effect::EffectTextureFormatOf(bytes, display);
    // A 16-bit display never gets a 32-bit or palette format for a file
    // the table maps.
    if (display == D3DFMT_R5G6B5 &&
        (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_P8))
        __builtin_trap();
    return 0;
}
