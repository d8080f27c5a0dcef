// The stored "PadIdentity" bytes (app/pad_settings.h): the first byte is
// the state, the rest the stored value.

#include <span>

#include "app/pad_settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto state = static_cast<std::int32_t>(static_cast<std::int8_t>(data[0]));
    const std::span<const std::uint8_t> stored(data + 1, size - 1);
    const PadIdentity identity = DecodePadIdentity(state, stored, true);
    const bool usable = stored.size() == 4 || stored.size() == 16;
    if (state > 0 && usable && identity.kind == PadIdentityKind::unusable)
        __builtin_trap();
    if (state <= 0 && identity.kind != PadIdentityKind::automatic)
        __builtin_trap();
    return 0;
}
