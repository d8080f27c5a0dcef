#pragma once

// The generic Shift, Control and Alt keys of a key snapshot. The input
// object keeps a modifier by its side (VK_LCONTROL, VK_RCONTROL), as the key
// bytes of its keyboard tell them apart; a reader that asks whether "the
// Control key" is held means either side.

#include <cstdint>

// True while the byte of `vk` is down; for VK_SHIFT, VK_CONTROL and VK_MENU
// also while the byte of either side is.
bool ModifierAwareKeyDown(const std::uint8_t keys[256], std::uint32_t vk);

// Sets the bytes of VK_SHIFT, VK_CONTROL and VK_MENU to 0x80 while either
// side's byte is down (the generic byte is never cleared here).
void FoldModifierSides(std::uint8_t keys[256]);
