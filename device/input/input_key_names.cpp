// The scan-code maps and the display names of keys and pad buttons.

#include <atomic>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "base/lock.h"
#include "base/text/localized_text.h"
#include "base/text/named_text.h"
#include "base/text_convert.h"
#include "device/input/input_devices.h"
#include "device/input/input_scan_maps.h"
#include "platform/input_keymap.h"
#include "platform/input_pads.h"

namespace {

// FNV-1a over the key's bytes.
std::size_t Fnv1a(const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        // The product wraps modulo 2^32, which the hash relies on; h must stay a 32-bit unsigned
        // value even where size_t is wider.
        h *= 16777619u;
    }
    return h;
}

// Splits the code by shifts, so the hash does not depend on the machine's byte order.
struct VirtualKeyHash {
    std::size_t operator()(std::uint32_t vk) const {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(vk), static_cast<std::uint8_t>(vk >> 8),
            static_cast<std::uint8_t>(vk >> 16), static_cast<std::uint8_t>(vk >> 24)};
        return Fnv1a(bytes, 4);
    }
};

// Hashes scan and flags together, because the same scan code with and without the extended flag is
// a different key.
struct ScanKeyHash {
    std::size_t operator()(const DIScanKey& key) const {
        const std::uint8_t bytes[2] = {key.scan, key.flags};
        return Fnv1a(bytes, 2);
    }
};

constexpr std::uint8_t kExtendedFlag = 2;
constexpr std::uint32_t kKeypadEnter = 0xC3;

// The two maps are not exact inverses: several scan keys may lead to one virtual key in to_vk,
// while to_scan keeps a single scan key for each virtual key.
struct ScanCodeMaps {
    std::unordered_map<std::uint32_t, DIScanKey, VirtualKeyHash> to_scan;
    std::unordered_map<DIScanKey, std::uint32_t, ScanKeyHash> to_vk;
    // Set with release order after the maps are filled, so a thread that reads true with acquire
    // order also sees their contents.
    std::atomic<bool> built{false};
};

ScanCodeMaps& Maps() {
    static ScanCodeMaps maps;
    return maps;
}

// Codes the maps never hold: none, the mouse buttons and 0xC3..0xDA (free
// for the keypad Enter).
bool SkippedCode(std::uint32_t vk) {
    return vk == 0 || vk == 0xFF || vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON ||
           vk == VK_XBUTTON1 || vk == VK_XBUTTON2 || (vk >= 0xC3 && vk <= 0xDA);
}

void BuildMaps(ScanCodeMaps& maps) {
    maps.to_scan.clear();
    maps.to_vk.clear();
    for (std::uint32_t scan = 0; scan < 256; ++scan) {
        // The extended form goes first. Since emplace keeps an existing entry, a virtual key
        // reached both ways from one scan code maps back to the extended key.
        for (const std::uint8_t flags : {kExtendedFlag, std::uint8_t{0}}) {
            std::uint32_t vk = platform::input::scan_to_virtual_key(scan, flags != 0);
            if (SkippedCode(vk))
                continue;
            // Gives the keypad Enter a code of its own; under VK_RETURN the two Enter keys would
            // compete for one to_scan entry. This must come after SkippedCode, which rejects 0xC3.
            if (vk == VK_RETURN && flags == kExtendedFlag)
                vk = kKeypadEnter;
            const DIScanKey key{static_cast<std::uint8_t>(scan), flags};
            maps.to_vk.emplace(key, vk);
            // A virtual key already present keeps its first scan key, so lower scan codes win over
            // higher ones.
            maps.to_scan.emplace(vk, key);
        }
    }
}

// The left and right Windows, Shift, Control and Alt keys, whose system
// names say which side they are on.
bool SidedKey(std::uint32_t vk) {
    // The range from VK_LSHIFT to VK_RMENU is contiguous and holds just the left and right Shift,
    // Control and Alt codes.
    return vk == VK_LWIN || vk == VK_RWIN || (vk >= VK_LSHIFT && vk <= VK_RMENU);
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "^\s*(Left|Right)\s+(.+)$": the second group, or the name unchanged.
std::string WithoutSide(const std::string& name) {
    std::size_t i = 0;
    while (i < name.size() && Blank(name[i]))
        ++i;
    std::size_t word = 0;
    // An all-blank or empty name leaves i at the name's size, which compare still accepts; it then
    // matches neither word.
    if (name.compare(i, 4, "Left") == 0)
        word = 4;
    else if (name.compare(i, 5, "Right") == 0)
        word = 5;
    if (word == 0)
        return name;
    std::size_t j = i + word;
    const std::size_t blanks = j;
    while (j < name.size() && Blank(name[j]))
        ++j;
    // Needs a blank after the word and some text after the blanks. "Left Shift" gives "Shift",
    // while "Left" and "Leftover" come back unchanged.
    if (j == blanks || j == name.size())
        return name;
    return name.substr(j);
}

std::u16string Widen(const std::string& utf8) {
    return std::u16string(Utf8ToWide(reinterpret_cast<const char8_t*>(utf8.c_str())));
}

// The pad button names: the "pad_dinput" table while a DirectInput pad is in
// use, the "pad_xinput" table otherwise.
TextTablePair& PadButtonTable(bool direct_input) {
    return GetTextTablePair(direct_input ? TextTable::pad_dinput : TextTable::pad_xinput);
}

}  // namespace

void EnsureScanCodeMaps() {
    ScanCodeMaps& maps = Maps();
    if (maps.built.load(std::memory_order_acquire))
        return;
    CCriticalSectionScope lock(InputLock());
    // Another thread may have built the maps while this one waited. Relaxed order is enough here
    // because the lock already orders the two.
    if (maps.built.load(std::memory_order_relaxed))
        return;
    BuildMaps(maps);
    maps.built.store(true, std::memory_order_release);
}

// Builds again even when the maps exist, unlike EnsureScanCodeMaps, so that a changed key mapping
// is picked up.
void RebuildScanCodeMaps() {
    CCriticalSectionScope lock(InputLock());
    ScanCodeMaps& maps = Maps();
    BuildMaps(maps);
    maps.built.store(true, std::memory_order_release);
}

std::optional<DIScanKey> VirtualKeyToScan(std::uint32_t vk) {
    EnsureScanCodeMaps();
    const auto& map = Maps().to_scan;
    const auto it = map.find(vk);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

// Returns 0 for an unmapped key, which cannot be mistaken for an entry because SkippedCode keeps 0
// out of the maps. The keypad Enter comes back as 0xC3.
std::uint32_t ScanToVirtualKeyMapped(DIScanKey key) {
    EnsureScanCodeMaps();
    const auto& map = Maps().to_vk;
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

std::uint32_t DIApplication::ScanToVirtualKey(DIScanKey key) {
    return ScanToVirtualKeyMapped(key);
}

std::u16string DIApplication::GetKeyName(std::uint32_t vk, std::intptr_t lparam) {
    // Laid out like the lParam of a key message: the scan code in bits 16 to 23, the extended flag
    // in bit 24.
    const auto bits = static_cast<std::uint32_t>(lparam);
    const std::uint32_t scan = (bits >> 16) & 0xFF;
    const bool extended = ((bits >> 24) & 1) != 0;
    if (vk == 0)
        vk = platform::input::scan_to_virtual_key(scan, extended);

    const std::string name = platform::input::key_name_text(scan, extended);
    if (name.empty()) {
        // Without a system name the key gets a made-up one for the text lookup: scan 0x1C extended
        // with no virtual key gives "_Sc1C.E0". The longest form, eight hex digits after "_Vk",
        // still fits the buffer.
        char key[24];
        if (vk == 0)
            std::snprintf(key, sizeof key, "_Sc%02X.%02X", scan, extended ? 0xE0u : 0u);
        else
            std::snprintf(key, sizeof key, "_Vk%02X", vk);
        if (const char16_t* text = GetKeyboardText(key))
            return text;
        // Drops the leading underscore, so an untranslated "_Vk41" is shown as "Vk41".
        return Widen(key + 1);
    }
    // Sided keys return here and never reach the keyboard text lookup.
    if (SidedKey(vk))
        return Widen(WithoutSide(name));
    if (const char16_t* text = GetKeyboardText(name))
        return text;
    return Widen(name);
}

std::u16string DIApplication::GetVirtualKeyName(std::uint32_t vk) {
    // The side-neutral codes take the name of their left key; GetKeyName then strips the side from
    // it.
    if (vk == VK_SHIFT)
        vk = VK_LSHIFT;
    else if (vk == VK_CONTROL)
        vk = VK_LCONTROL;
    else if (vk == VK_MENU)
        vk = VK_LMENU;
    // Packs the scan key the way GetKeyName unpacks it: scan 0x1C with the extended flag gives
    // 0x011C0000. An unmapped key leaves 0, that is scan code 0, not extended.
    std::uint32_t lparam = 0;
    if (const std::optional<DIScanKey> key = VirtualKeyToScan(vk)) {
        lparam = static_cast<std::uint32_t>(key->scan) << 16;
        if (key->flags & kExtendedFlag)
            lparam |= 1u << 24;
    }
    return GetKeyName(vk, static_cast<std::intptr_t>(lparam));
}

std::u16string DIApplication::GetButtonName(std::int32_t code) {
    // Only -1 means no button and gives an empty name; another negative code, or one without a
    // table text, is shown as its number.
    if (code == -1)
        return {};
    if (code >= 0) {
        const bool direct_input = g_DIApplication && g_DIApplication->pad_device;
        if (const char16_t* text = LocalizedTextTable::get(PadButtonTable(direct_input),
                                                           static_cast<std::uint32_t>(code)))
            return text;
    }
    const std::string number = std::to_string(code);
    // The number holds only ASCII digits and perhaps a minus sign, so widening it char by char is
    // exact.
    return std::u16string(number.begin(), number.end());
}
