#pragma once

// The keyboard layout of the input layer: which virtual-key code and which
// set-1 scan code (with its 0xE0 "extended" prefix) each physical key has,
// the layout's scan-code to virtual-key mapping, and the system's key names.
// The layout is the US one, as the game's key tables and bindings expect.
//
// Key codes from the window system are its own key numbers (USB usage ids);
// callers outside this layer see only virtual keys and scan codes.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::input {

// A key as a key message reports it.
struct key_code {
    std::uint8_t vk = 0;    // the message's virtual key (VK_SHIFT for both shift keys)
    std::uint8_t scan = 0;  // set-1 scan code; 0 when the key has none (Pause)
    bool extended = false;  // sent with the 0xE0 prefix
};

// The key of window-system key number `key_number`; the keypad's digit and
// decimal keys give VK_NUMPAD0..9 / VK_DECIMAL while Num Lock is on and the
// cursor keys (VK_HOME, VK_UP, ...) while it is off, as the system's key
// messages do. nullopt for a key the layout does not have.
std::optional<key_code> key_for_key_number(int key_number, bool num_lock);

// The window-system key number of a key name ("Return", "Keypad 8",
// "Left Shift"), or -1 for an unknown name.
int key_number_from_name(const char* name);

// The window-system key number of a scan code, or -1.
int key_number_for_scan(std::uint32_t scan, bool extended);

// The layout's mapping from a scan code to the virtual key that tells left
// from right: 0x2A gives VK_LSHIFT, 0x36 VK_RSHIFT, 0x1D VK_LCONTROL and with
// the prefix VK_RCONTROL, 0x38 VK_LMENU / VK_RMENU; the keypad's keys map as
// with Num Lock off (0x48 gives VK_UP), both Enter keys give VK_RETURN. 0 for
// a scan code the layout does not use.
std::uint32_t scan_to_virtual_key(std::uint32_t scan, bool extended);

// The system's display name of the key with that scan code ("A", "Return",
// "Left Shift", "Keypad 8"), in UTF-8; empty when the system has none.
std::string key_name_text(std::uint32_t scan, bool extended);

// The other key of the left/right Windows, Shift, Control and Alt pairs, else 0.
std::uint32_t paired_key(std::uint32_t vk);
// Stores `vk` in `holder` with right-hand Windows, Shift, Control and Alt
// folded onto their left-hand codes.
void fold_to_left_key(std::uint8_t& holder, std::uint32_t vk);

}  // namespace platform::input
