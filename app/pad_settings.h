#pragma once

// The game-pad choice of the settings store (section "main"):
//   "PadEnable"   REG_DWORD, default 1: a pad is used
//   "PadState"    REG_DWORD, default 0: 0 automatic choice, otherwise the
//                 user's choice in "PadIdentity"
//   "PadIdentity" 4 bytes (REG_DWORD): the XInput user index 0..3, or 16
//                 bytes (REG_BINARY): the GUID of a DirectInput device

#include <array>
#include <cstdint>
#include <span>

struct PadSettings {
    bool enabled = true;  // "PadEnable" absent or non-zero
    bool chosen = false;  // "PadState" present and non-zero
};

enum class PadIdentityKind : std::int32_t {
    automatic = 0,  // a state of 0 or below
    unusable = 1,   // chosen, but nothing usable stored
    xinput = 2,     // 4 bytes stored: an XInput user
    device = 3,     // 16 bytes stored: a DirectInput device
};

struct PadIdentity {
    std::array<std::uint8_t, 16> identity{};  // the stored bytes, zero after them
    std::uint32_t xinput_user = 0;            // the first 4 bytes (little-endian)
    PadIdentityKind kind = PadIdentityKind::automatic;
};

PadSettings ReadPadSettings();

// "PadState" as stored; 0 when it is absent or not a DWORD.
std::int32_t ReadPadState();

// The stored identity for `state` ("PadState").
PadIdentity ReadPadIdentity(std::int32_t state);

// The identity of the stored bytes of "PadIdentity" (`stored` null when the
// value is absent or cannot be read): only exactly 4 or 16 bytes are used.
PadIdentity DecodePadIdentity(std::int32_t state, std::span<const std::uint8_t> stored,
                              bool present);

// Writes "PadState"; a state of 0 is not written while the value is absent
// (which counts as success). False when the write failed.
bool WritePadState(std::int32_t state);
