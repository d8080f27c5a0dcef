#pragma once

// Keys that the main window's accelerator table takes (Alt+Enter, F3 ...):
// the game never sees them held. The window system reports a key to the
// input object (its raw report) before the key message reaches the
// accelerator table, so the table's taking of the key is told here: the
// key's byte goes up at once and stays up, whatever further reports or key
// state refreshes say, until the key is released.

#include <cstdint>

// `vk` and `lparam` as the taken key message has them (the scan code in bits
// 16-23, the extended bit in bit 24). Nothing without the input object.
void TakeAcceleratorKey(std::uint32_t vk, std::intptr_t lparam);
