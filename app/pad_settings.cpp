/*
 * Reads and writes the user's game-pad choice in the settings store. The state value decides
 * whether a stored identity counts at all, and the length of the identity's bytes decides which
 * kind of pad it names. ReadPadIdentity fetches the bytes and leaves the judgement to
 * DecodePadIdentity, which works without the store.
 */
#include "app/pad_settings.h"

#include <cstring>

#include "base/store/registry.h"

namespace {

constexpr const char16_t* kPadSection = u"main";

// The DWORD value `name`, when it is stored with 4 bytes.
bool ReadDword(const char16_t* name, std::uint32_t* out) {
    const std::optional<std::uint32_t> value = RegReadDword(kPadSection, name);
    if (value)
        *out = *value;
    return value.has_value();
}

}  // namespace

PadSettings ReadPadSettings() {
    PadSettings settings;
    std::uint32_t value = 0;
    // A value that is absent or not a DWORD counts as enabled; only a stored 0 turns the pad off.
    settings.enabled = !ReadDword(u"PadEnable", &value) || value != 0;
    value = 0;
    settings.chosen = ReadDword(u"PadState", &value) && value != 0;
    return settings;
}

std::int32_t ReadPadState() {
    std::uint32_t value = 0;
    return ReadDword(u"PadState", &value) ? static_cast<std::int32_t>(value) : 0;
}

PadIdentity DecodePadIdentity(std::int32_t state, std::span<const std::uint8_t> stored,
                              bool present) {
    PadIdentity identity;
    if (state <= 0)
        return identity;
    // Set ahead of the checks, so that a chosen state with missing or wrongly sized bytes is told
    // apart from the automatic choice.
    identity.kind = PadIdentityKind::unusable;
    if (!present || (stored.size() != 4 && stored.size() != 16))
        return identity;
    // The size is 4 or 16 here, so the copy fits the array; after 4 bytes the other 12 stay zero.
    std::memcpy(identity.identity.data(), stored.data(), stored.size());
    if (stored.size() == 4) {
        // Put together low byte first, whatever the machine's byte order: 02 00 00 00 gives user
        // 2.
        identity.xinput_user = static_cast<std::uint32_t>(stored[0]) |
                               static_cast<std::uint32_t>(stored[1]) << 8 |
                               static_cast<std::uint32_t>(stored[2]) << 16 |
                               static_cast<std::uint32_t>(stored[3]) << 24;
        identity.kind = PadIdentityKind::xinput;
    } else {
        identity.kind = PadIdentityKind::device;
    }
    return identity;
}

PadIdentity ReadPadIdentity(std::int32_t state) {
    if (state <= 0)
        return DecodePadIdentity(state, {}, false);
    std::uint8_t bytes[16] = {};
    std::uint32_t size = 0;
    // A value longer than 16 bytes is not read at all.
    const bool present = RegReadValue(kPadSection, u"PadIdentity", bytes, sizeof bytes, &size);
    return DecodePadIdentity(state, std::span<const std::uint8_t>(bytes, present ? size : 0),
                             present);
}

bool WritePadState(std::int32_t state) {
    // An absent value already reads as 0, so nothing needs to be stored for it. Once the value
    // exists, 0 is written like any other state.
    if (state == 0 && !RegValueExists(kPadSection, u"PadState"))
        return true;
    return RegWriteDword(static_cast<std::uint32_t>(state), kPadSection, u"PadState");
}
