#pragma once

// The search spiral around a cell: the order in which cells near a wanted
// cell are tried when something must be placed there. Position 0 is the
// cell itself, positions 1 to 8 its neighbours (1 the cell in front of the
// facing), then ring k (k >= 2, positions (2k - 1)^2 to (2k + 1)^2 - 1)
// starting k steps ahead (even facings) or at the front corner (odd
// facings) and running clockwise. Every cell around the origin comes once.

#include <cstdint>

#include "base/math/horizontal.h"

namespace tavrin::battle::logic {

// The offset of spiral position n (n >= 0) for facing 0..8 (8 behaves as
// 0). A facing above 8 (unsigned) or a negative n gives the unset offset
// {0x80000000, 0x80000000}.
horizontal_t<std::int32_t> spiral_offset(std::int32_t n, std::int32_t facing);

// cell + spiral_offset(n, facing), wrapping in 32 bits; the unset cell when
// the offset is unset.
horizontal_t<std::int32_t> spiral_cell(horizontal_t<std::int32_t> cell, std::int32_t n,
                                       std::int32_t facing);

}  // namespace tavrin::battle::logic
