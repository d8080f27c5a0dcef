// The light burst in the colours of a kind.

#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/spawns/spawns.h"
#include "effect/runtime/call_record.h"

namespace tavrin::effect {

namespace {

// Turns a kind number into a pair of ARGB colours and starts one light burst with them.
// SpawnComboByKind looks the pair up through combo_colours, where an unlisted kind, 0 and
// negatives included, falls to the default, and returns the new CCombo to its caller.
struct combo_colours_t {
    std::uint32_t first;
    std::uint32_t second;
};

combo_colours_t combo_colours(std::int32_t kind) {
    switch (kind) {
        case 1:
            return {0x64C85050u, 0x78C83232u};
        case 2:
        case 7:
            return {0x646464C8u, 0x783232C8u};
        case 3:
            return {0x5064FA14u, 0x60145014u};
        case 4:
            return {0x64969632u, 0x783C3C14u};
        case 5:
            return {0x78643296u, 0x9028143Cu};
        case 6:
            return {0x64C86432u, 0x78502814u};
        default:
            return {0x46A0A0A0u, 0x54808080u};
    }
}

}  // namespace

efEffect::CCombo* SpawnComboByKind(runtime_t& runtime, const float position[3], float scale,
                                   std::int32_t kind) {
    const call_scope_t reported(runtime, "SpawnComboByKind", position, scale, kind);
    // Must stand before the burst is created: the guard covers the whole construction, and its
    // destructor runs only after the return value has been made.
    const group2_guard_t group2(runtime, true);
    const combo_colours_t c = combo_colours(kind);
    return new efEffect::CCombo(runtime, scale, position, c.first, c.second, true, 5);
}

}  // namespace tavrin::effect
