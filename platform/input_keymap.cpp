/*
 * Translates between SDL key numbers, set-1 scan codes, virtual keys and display names through one
 * constant table with a row per physical key. Lookups enter the table either by SDL key number or
 * by scan code plus the extended flag, and then read the other columns of the row they found. A
 * linear search is used both ways, and a key that is not in the table gives an empty answer, 0 or
 * -1. The two helpers for left and right modifier keys work on virtual keys alone and do not
 * consult the table. No state is kept between calls.
 */
#include "platform/input_keymap.h"

#include <SDL.h>

#include <iterator>

#include "platform/win32_input.h"

namespace platform::input {
namespace {

// One physical key. The row holds two views of it: what a key message reports (vk or vk_numlock)
// and what the scan-code mapping answers (layout_vk or vk). They differ for Shift, Control and
// Alt, where messages carry the side-neutral code.
struct key_row {
    SDL_Scancode key;
    std::uint8_t vk;          // message key (Num Lock off for the keypad)
    std::uint8_t vk_numlock;  // message key with Num Lock on; 0 = as vk
    // Set only for the left and right Control, Shift and Alt rows. Left Shift, for example, has
    // VK_SHIFT as its message key and VK_LSHIFT here.
    std::uint8_t layout_vk;   // scan_to_virtual_key's answer; 0 = as vk
    // Not unique by itself: 0x1C is both Return and Keypad Enter, so a lookup by scan code needs
    // the extended flag too.
    std::uint8_t scan;
    // Tells the arrow and navigation keys from the keypad keys with the same scan code: 0x48 is
    // Keypad 8 without the flag and the Up arrow with it.
    bool extended;
};

// Narrows a virtual-key constant to the table's one-byte columns. A constant above 0xFF would
// silently lose its high bits, so new rows must use codes that fit in a byte.
constexpr std::uint8_t V(std::uint32_t vk) {
    return static_cast<std::uint8_t>(vk);
}

// The US layout. Rows with the same scan code: the first one answers the
// scan-code lookups.
constexpr key_row kRows[] = {
    {SDL_SCANCODE_ESCAPE, V(VK_ESCAPE), 0, 0, 0x01, false},
    {SDL_SCANCODE_1, '1', 0, 0, 0x02, false},
    {SDL_SCANCODE_2, '2', 0, 0, 0x03, false},
    {SDL_SCANCODE_3, '3', 0, 0, 0x04, false},
    {SDL_SCANCODE_4, '4', 0, 0, 0x05, false},
    {SDL_SCANCODE_5, '5', 0, 0, 0x06, false},
    {SDL_SCANCODE_6, '6', 0, 0, 0x07, false},
    {SDL_SCANCODE_7, '7', 0, 0, 0x08, false},
    {SDL_SCANCODE_8, '8', 0, 0, 0x09, false},
    {SDL_SCANCODE_9, '9', 0, 0, 0x0A, false},
    {SDL_SCANCODE_0, '0', 0, 0, 0x0B, false},
    {SDL_SCANCODE_MINUS, V(VK_OEM_MINUS), 0, 0, 0x0C, false},
    {SDL_SCANCODE_EQUALS, V(VK_OEM_PLUS), 0, 0, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, V(VK_BACK), 0, 0, 0x0E, false},
    {SDL_SCANCODE_TAB, V(VK_TAB), 0, 0, 0x0F, false},
    {SDL_SCANCODE_Q, 'Q', 0, 0, 0x10, false},
    {SDL_SCANCODE_W, 'W', 0, 0, 0x11, false},
    {SDL_SCANCODE_E, 'E', 0, 0, 0x12, false},
    {SDL_SCANCODE_R, 'R', 0, 0, 0x13, false},
    {SDL_SCANCODE_T, 'T', 0, 0, 0x14, false},
    {SDL_SCANCODE_Y, 'Y', 0, 0, 0x15, false},
    {SDL_SCANCODE_U, 'U', 0, 0, 0x16, false},
    {SDL_SCANCODE_I, 'I', 0, 0, 0x17, false},
    {SDL_SCANCODE_O, 'O', 0, 0, 0x18, false},
    {SDL_SCANCODE_P, 'P', 0, 0, 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, V(VK_OEM_4), 0, 0, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, V(VK_OEM_6), 0, 0, 0x1B, false},
    {SDL_SCANCODE_RETURN, V(VK_RETURN), 0, 0, 0x1C, false},
    {SDL_SCANCODE_LCTRL, V(VK_CONTROL), 0, V(VK_LCONTROL), 0x1D, false},
    {SDL_SCANCODE_A, 'A', 0, 0, 0x1E, false},
    {SDL_SCANCODE_S, 'S', 0, 0, 0x1F, false},
    {SDL_SCANCODE_D, 'D', 0, 0, 0x20, false},
    {SDL_SCANCODE_F, 'F', 0, 0, 0x21, false},
    {SDL_SCANCODE_G, 'G', 0, 0, 0x22, false},
    {SDL_SCANCODE_H, 'H', 0, 0, 0x23, false},
    {SDL_SCANCODE_J, 'J', 0, 0, 0x24, false},
    {SDL_SCANCODE_K, 'K', 0, 0, 0x25, false},
    {SDL_SCANCODE_L, 'L', 0, 0, 0x26, false},
    {SDL_SCANCODE_SEMICOLON, V(VK_OEM_1), 0, 0, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, V(VK_OEM_7), 0, 0, 0x28, false},
    {SDL_SCANCODE_GRAVE, V(VK_OEM_3), 0, 0, 0x29, false},
    {SDL_SCANCODE_LSHIFT, V(VK_SHIFT), 0, V(VK_LSHIFT), 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, V(VK_OEM_5), 0, 0, 0x2B, false},
    {SDL_SCANCODE_Z, 'Z', 0, 0, 0x2C, false},
    {SDL_SCANCODE_X, 'X', 0, 0, 0x2D, false},
    {SDL_SCANCODE_C, 'C', 0, 0, 0x2E, false},
    {SDL_SCANCODE_V, 'V', 0, 0, 0x2F, false},
    {SDL_SCANCODE_B, 'B', 0, 0, 0x30, false},
    {SDL_SCANCODE_N, 'N', 0, 0, 0x31, false},
    {SDL_SCANCODE_M, 'M', 0, 0, 0x32, false},
    {SDL_SCANCODE_COMMA, V(VK_OEM_COMMA), 0, 0, 0x33, false},
    {SDL_SCANCODE_PERIOD, V(VK_OEM_PERIOD), 0, 0, 0x34, false},
    {SDL_SCANCODE_SLASH, V(VK_OEM_2), 0, 0, 0x35, false},
    {SDL_SCANCODE_RSHIFT, V(VK_SHIFT), 0, V(VK_RSHIFT), 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, V(VK_MULTIPLY), 0, 0, 0x37, false},
    {SDL_SCANCODE_LALT, V(VK_MENU), 0, V(VK_LMENU), 0x38, false},
    {SDL_SCANCODE_SPACE, V(VK_SPACE), 0, 0, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, V(VK_CAPITAL), 0, 0, 0x3A, false},
    {SDL_SCANCODE_F1, 0x70, 0, 0, 0x3B, false},
    {SDL_SCANCODE_F2, 0x71, 0, 0, 0x3C, false},
    {SDL_SCANCODE_F3, 0x72, 0, 0, 0x3D, false},
    {SDL_SCANCODE_F4, 0x73, 0, 0, 0x3E, false},
    {SDL_SCANCODE_F5, 0x74, 0, 0, 0x3F, false},
    {SDL_SCANCODE_F6, 0x75, 0, 0, 0x40, false},
    {SDL_SCANCODE_F7, 0x76, 0, 0, 0x41, false},
    {SDL_SCANCODE_F8, 0x77, 0, 0, 0x42, false},
    {SDL_SCANCODE_F9, 0x78, 0, 0, 0x43, false},
    {SDL_SCANCODE_F10, 0x79, 0, 0, 0x44, false},
    {SDL_SCANCODE_SCROLLLOCK, V(VK_SCROLL), 0, 0, 0x46, false},
    // The keypad: cursor keys with Num Lock off, digits with it on.
    {SDL_SCANCODE_KP_7, V(VK_HOME), V(VK_NUMPAD7), 0, 0x47, false},
    {SDL_SCANCODE_KP_8, V(VK_UP), V(VK_NUMPAD8), 0, 0x48, false},
    {SDL_SCANCODE_KP_9, V(VK_PRIOR), V(VK_NUMPAD9), 0, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, V(VK_SUBTRACT), 0, 0, 0x4A, false},
    {SDL_SCANCODE_KP_4, V(VK_LEFT), V(VK_NUMPAD4), 0, 0x4B, false},
    {SDL_SCANCODE_KP_5, V(VK_CLEAR), V(VK_NUMPAD5), 0, 0x4C, false},
    {SDL_SCANCODE_KP_6, V(VK_RIGHT), V(VK_NUMPAD6), 0, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, V(VK_ADD), 0, 0, 0x4E, false},
    {SDL_SCANCODE_KP_1, V(VK_END), V(VK_NUMPAD1), 0, 0x4F, false},
    {SDL_SCANCODE_KP_2, V(VK_DOWN), V(VK_NUMPAD2), 0, 0x50, false},
    {SDL_SCANCODE_KP_3, V(VK_NEXT), V(VK_NUMPAD3), 0, 0x51, false},
    {SDL_SCANCODE_KP_0, V(VK_INSERT), V(VK_NUMPAD0), 0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, V(VK_DELETE), V(VK_DECIMAL), 0, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, V(VK_OEM_102), 0, 0, 0x56, false},
    {SDL_SCANCODE_F11, 0x7A, 0, 0, 0x57, false},
    {SDL_SCANCODE_F12, 0x7B, 0, 0, 0x58, false},
    {SDL_SCANCODE_F13, 0x7C, 0, 0, 0x64, false},
    {SDL_SCANCODE_F14, 0x7D, 0, 0, 0x65, false},
    {SDL_SCANCODE_F15, 0x7E, 0, 0, 0x66, false},
    {SDL_SCANCODE_F16, 0x7F, 0, 0, 0x67, false},
    {SDL_SCANCODE_F17, 0x80, 0, 0, 0x68, false},
    {SDL_SCANCODE_F18, 0x81, 0, 0, 0x69, false},
    {SDL_SCANCODE_F19, 0x82, 0, 0, 0x6A, false},
    {SDL_SCANCODE_F20, 0x83, 0, 0, 0x6B, false},
    {SDL_SCANCODE_F21, 0x84, 0, 0, 0x6C, false},
    {SDL_SCANCODE_F22, 0x85, 0, 0, 0x6D, false},
    {SDL_SCANCODE_F23, 0x86, 0, 0, 0x6E, false},
    {SDL_SCANCODE_F24, 0x87, 0, 0, 0x76, false},
    {SDL_SCANCODE_INTERNATIONAL3, V(VK_OEM_5), 0, 0, 0x7D, false},
    // Keys sent with the 0xE0 prefix.
    {SDL_SCANCODE_AUDIOPREV, V(VK_MEDIA_PREV_TRACK), 0, 0, 0x10, true},
    {SDL_SCANCODE_AUDIONEXT, V(VK_MEDIA_NEXT_TRACK), 0, 0, 0x19, true},
    {SDL_SCANCODE_KP_ENTER, V(VK_RETURN), 0, 0, 0x1C, true},
    {SDL_SCANCODE_RCTRL, V(VK_CONTROL), 0, V(VK_RCONTROL), 0x1D, true},
    {SDL_SCANCODE_MUTE, V(VK_VOLUME_MUTE), 0, 0, 0x20, true},
    {SDL_SCANCODE_CALCULATOR, V(VK_LAUNCH_APP2), 0, 0, 0x21, true},
    {SDL_SCANCODE_AUDIOPLAY, V(VK_MEDIA_PLAY_PAUSE), 0, 0, 0x22, true},
    {SDL_SCANCODE_AUDIOSTOP, V(VK_MEDIA_STOP), 0, 0, 0x24, true},
    {SDL_SCANCODE_VOLUMEDOWN, V(VK_VOLUME_DOWN), 0, 0, 0x2E, true},
    {SDL_SCANCODE_VOLUMEUP, V(VK_VOLUME_UP), 0, 0, 0x30, true},
    {SDL_SCANCODE_AC_HOME, V(VK_BROWSER_HOME), 0, 0, 0x32, true},
    {SDL_SCANCODE_KP_DIVIDE, V(VK_DIVIDE), 0, 0, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, V(VK_SNAPSHOT), 0, 0, 0x37, true},
    {SDL_SCANCODE_RALT, V(VK_MENU), 0, V(VK_RMENU), 0x38, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, V(VK_NUMLOCK), 0, 0, 0x45, true},
    {SDL_SCANCODE_HOME, V(VK_HOME), 0, 0, 0x47, true},
    {SDL_SCANCODE_UP, V(VK_UP), 0, 0, 0x48, true},
    {SDL_SCANCODE_PAGEUP, V(VK_PRIOR), 0, 0, 0x49, true},
    {SDL_SCANCODE_LEFT, V(VK_LEFT), 0, 0, 0x4B, true},
    {SDL_SCANCODE_RIGHT, V(VK_RIGHT), 0, 0, 0x4D, true},
    {SDL_SCANCODE_END, V(VK_END), 0, 0, 0x4F, true},
    {SDL_SCANCODE_DOWN, V(VK_DOWN), 0, 0, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, V(VK_NEXT), 0, 0, 0x51, true},
    {SDL_SCANCODE_INSERT, V(VK_INSERT), 0, 0, 0x52, true},
    {SDL_SCANCODE_DELETE, V(VK_DELETE), 0, 0, 0x53, true},
    {SDL_SCANCODE_LGUI, V(VK_LWIN), 0, 0, 0x5B, true},
    {SDL_SCANCODE_RGUI, V(VK_RWIN), 0, 0, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, V(VK_APPS), 0, 0, 0x5D, true},
    {SDL_SCANCODE_SLEEP, V(VK_SLEEP), 0, 0, 0x5F, true},
    {SDL_SCANCODE_AC_SEARCH, V(VK_BROWSER_SEARCH), 0, 0, 0x65, true},
    {SDL_SCANCODE_AC_BOOKMARKS, V(VK_BROWSER_FAVORITES), 0, 0, 0x66, true},
    {SDL_SCANCODE_AC_REFRESH, V(VK_BROWSER_REFRESH), 0, 0, 0x67, true},
    {SDL_SCANCODE_AC_STOP, V(VK_BROWSER_STOP), 0, 0, 0x68, true},
    {SDL_SCANCODE_AC_FORWARD, V(VK_BROWSER_FORWARD), 0, 0, 0x69, true},
    {SDL_SCANCODE_AC_BACK, V(VK_BROWSER_BACK), 0, 0, 0x6A, true},
    {SDL_SCANCODE_COMPUTER, V(VK_LAUNCH_APP1), 0, 0, 0x6B, true},
    {SDL_SCANCODE_MAIL, V(VK_LAUNCH_MAIL), 0, 0, 0x6C, true},
    {SDL_SCANCODE_MEDIASELECT, V(VK_LAUNCH_MEDIA_SELECT), 0, 0, 0x6D, true},
    // Pause comes as a prefixed sequence of its own and has no scan code in
    // the layout's mapping.
    {SDL_SCANCODE_PAUSE, V(VK_PAUSE), 0, 0, 0x00, false},
};

// Finds a row by SDL key number. The pointer refers to the constant table, so it stays valid for
// the whole run and callers need not copy the row. Null means the layout has no such key.
const key_row* row_for_key(int key_number) {
    for (const key_row& row : kRows) {
        if (row.key == key_number)
            return &row;
    }
    return nullptr;
}

// Finds a row by scan code and prefix, both of which must match. It serves key_number_for_scan and
// scan_to_virtual_key, so the two agree on which physical key a scan code means.
const key_row* row_for_scan(std::uint32_t scan, bool extended) {
    // Zero has to be refused before the search because the Pause row stores 0 to say it has no
    // scan code; without this test a lookup of 0 would answer Pause. Larger values are refused
    // whole rather than cut to a byte, so 0x148 does not pass for 0x48.
    if (scan == 0 || scan > 0xFF)
        return nullptr;
    for (const key_row& row : kRows) {
        if (row.scan == scan && row.extended == extended)
            return &row;
    }
    return nullptr;
}

}  // namespace

// Builds the key as a message would carry it, which leaves the sides of Shift, Control and Alt to
// the scan code and prefix. Right Shift, for instance, gives VK_SHIFT with scan 0x36; passing that
// scan to scan_to_virtual_key then yields VK_RSHIFT.
std::optional<key_code> key_for_key_number(int key_number, bool num_lock) {
    const key_row* row = row_for_key(key_number);
    if (!row)
        return std::nullopt;
    key_code code;
    // Num Lock changes only the virtual key, never the scan code or prefix. Keypad 8 gives
    // VK_NUMPAD8 with it on and VK_UP with it off, both with scan 0x48. A zero in the Num Lock
    // column means the key ignores the lock, as Keypad Enter does.
    code.vk = (num_lock && row->vk_numlock != 0) ? row->vk_numlock : row->vk;
    code.scan = row->scan;
    code.extended = row->extended;
    return code;
}

// The name is looked up among SDL's own scancode names, not in the table here, so a valid result
// can still be a key for which key_for_key_number returns nullopt.
int key_number_from_name(const char* name) {
    if (!name)
        return -1;
    const SDL_Scancode key = SDL_GetScancodeFromName(name);
    // SDL reports an unknown name as scancode 0, which is turned into -1 so that callers can test
    // for a negative number.
    return key == SDL_SCANCODE_UNKNOWN ? -1 : static_cast<int>(key);
}

// Inverse of the scan and prefix that key_for_key_number reports, except for Pause: its scan code
// is 0, which gives -1 here.
int key_number_for_scan(std::uint32_t scan, bool extended) {
    const key_row* row = row_for_scan(scan, extended);
    return row ? static_cast<int>(row->key) : -1;
}

// Takes no Num Lock argument, so the keypad answers with its cursor keys whatever the lock state
// is.
std::uint32_t scan_to_virtual_key(std::uint32_t scan, bool extended) {
    const key_row* row = row_for_scan(scan, extended);
    if (!row)
        return 0;
    // The side-specific code wins where a row has one: 0x1D gives VK_LCONTROL, and with the prefix
    // VK_RCONTROL. Other rows fall back to the message key, so 0x1C gives VK_RETURN with or
    // without the prefix.
    return row->layout_vk != 0 ? row->layout_vk : row->vk;
}

// Goes from scan code to SDL key number and then asks SDL for the name, so only keys in the table
// can be named. The text is returned as a string of its own because SDL keeps ownership of the
// names it hands out.
std::string key_name_text(std::uint32_t scan, bool extended) {
    const int key = key_number_for_scan(scan, extended);
    if (key < 0)
        return {};
    const auto scancode = static_cast<SDL_Scancode>(key);
    // The key of the current layout, when the keyboard layer is running;
    // otherwise the name of the physical key.
    const SDL_Keycode keycode = SDL_GetKeyFromScancode(scancode);
    // A key code can exist without a name, in which case SDL returns an empty string; that case
    // also falls through to the physical key's name.
    if (keycode != SDLK_UNKNOWN) {
        const char* name = SDL_GetKeyName(keycode);
        if (name && *name)
            return name;
    }
    const char* name = SDL_GetScancodeName(scancode);
    return name ? std::string(name) : std::string();
}

// The mapping is symmetric: applying it twice to any of these eight codes returns the first one.
// It needs side-specific codes, such as those from scan_to_virtual_key; the neutral VK_SHIFT,
// VK_CONTROL and VK_MENU have no partner and give 0.
std::uint32_t paired_key(std::uint32_t vk) {
    switch (vk) {
        case VK_LWIN:
            return VK_RWIN;
        case VK_RWIN:
            return VK_LWIN;
        case VK_LSHIFT:
            return VK_RSHIFT;
        case VK_RSHIFT:
            return VK_LSHIFT;
        case VK_LCONTROL:
            return VK_RCONTROL;
        case VK_RCONTROL:
            return VK_LCONTROL;
        case VK_LMENU:
            return VK_RMENU;
        case VK_RMENU:
            return VK_LMENU;
        default:
            return 0;
    }
}

// Lets two keys of a pair compare equal once both are stored this way: VK_RMENU and VK_LMENU both
// end up as VK_LMENU. Left-hand codes, neutral codes such as VK_SHIFT and all other keys are
// stored as they come.
void fold_to_left_key(std::uint8_t& holder, std::uint32_t vk) {
    switch (vk) {
        case VK_RWIN:
            vk = VK_LWIN;
            break;
        case VK_RSHIFT:
            vk = VK_LSHIFT;
            break;
        case VK_RCONTROL:
            vk = VK_LCONTROL;
            break;
        case VK_RMENU:
            vk = VK_LMENU;
            break;
        default:
            break;
    }
    // The holder is overwritten in every case, including when nothing was folded, and keeps only
    // the low byte of the code.
    holder = static_cast<std::uint8_t>(vk);
}

}  // namespace platform::input
