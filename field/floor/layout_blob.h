#pragma once

// The layout blob: a floor's whole layout map with its cells' radar flags,
// as the battle's save stores it (under "radar") and restores it.
// Little-endian, no padding, in order:
//   int32 1 (never read)
//   int32 block columns, int32 block rows
//   int32 block count B, B blocks of 60 bytes (15 int32, ROGUE::SBlock)
//   int32 room count R, R rectangles of 16 bytes in block units
//   int32 width W, int32 height H (cells)
//   int32 cell count C, C cells of 25 bytes: their first 17 bytes and 8 zeros
//   int32 room count Q, Q rectangles of 16 bytes in cell units
// A count of 0 or less stands for an empty list.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ROGUE {
class CRogueMap;
}

namespace tavrin::stratum {

std::vector<std::uint8_t> write_layout_blob(const ROGUE::CRogueMap& map);

// Reads a blob into `map`'s block grid, blocks, rooms, size and cells (bytes
// 17 to 24 of every cell zero); `map` is written only when the whole blob
// holds one consistent layout: every list inside the blob, W and H above 0,
// C = W x H, B = columns x rows (columns and rows not negative), and no list
// past the generator's largest floor. Otherwise false, `error` saying what
// was wrong, and `map` as it was. Bytes after the last list are ignored.
bool read_layout_blob(std::span<const std::uint8_t> blob, ROGUE::CRogueMap& map,
                      std::string& error);

}  // namespace tavrin::stratum
