/*
 * Derives the generic Shift, Control and Alt state from the left and right key bytes, through one
 * table shared by a query and an in-place fold.
 */
#include "device/input/modifier_keys.h"

#include "platform/win32_input.h"

namespace {

struct Sides {
    std::uint32_t generic;
    std::uint32_t left;
    std::uint32_t right;
};

constexpr Sides kModifiers[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                {VK_MENU, VK_LMENU, VK_RMENU}};

// A code of 256 or more reads as up instead of indexing past the snapshot.
bool Down(const std::uint8_t keys[256], std::uint32_t vk) {
    return vk < 256 && (keys[vk] & 0x80) != 0;
}

}  // namespace

bool ModifierAwareKeyDown(const std::uint8_t keys[256], std::uint32_t vk) {
    if (Down(keys, vk))
        return true;
    for (const Sides& m : kModifiers) {
        if (m.generic == vk)
            return Down(keys, m.left) || Down(keys, m.right);
    }
    return false;
}

// Side bytes stay as they are.
void FoldModifierSides(std::uint8_t keys[256]) {
    for (const Sides& m : kModifiers) {
        if (Down(keys, m.left) || Down(keys, m.right))
            keys[m.generic] = 0x80;
    }
}
