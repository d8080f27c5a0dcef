#pragma once

// The shared scan-code maps of the input object: virtual key to scan code
// and scan code to virtual key, built from the keyboard layout once and
// again whenever the input language changes. In both the first entry made
// for a key wins; scan codes are walked 0 to 255, each first with the 0xE0
// prefix and then without. The keypad Enter is entered as 0xC3 so that the
// two Enter keys differ.

#include <cstdint>
#include <optional>

#include "device/input/input_devices.h"

// Builds the maps unless built (the first build under the input lock).
void EnsureScanCodeMaps();
// Builds them again from the current layout.
void RebuildScanCodeMaps();

// The scan code of a virtual key, or nullopt.
std::optional<DIScanKey> VirtualKeyToScan(std::uint32_t vk);
// The virtual key of a scan code, or 0.
std::uint32_t ScanToVirtualKeyMapped(DIScanKey key);
