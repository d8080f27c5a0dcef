#pragma once

// The offsets of a range row for one facing and over all facings, for the
// full shape (list index 0) or its in-line subset (index 1: the offsets on
// the eight straight lines from the user, x = 0, y = 0 or |x| = |y|).
//
// Rows given per direction hold the north and north-east shapes; the other
// facings are made on first use by turning them clockwise by quarter turns
// (shifted back onto the footprint of the row's size), or, with option bit
// 17, odd facings by mirroring the north-east shape. What is made stays in
// the row (shared by the rows that share its offsets). User-interface
// thread only.

#include <cstdint>

#include "battle/rules/range/range_row.h"

namespace tavrin::battle::logic {

// Appends the row's offsets for `index` and `facing` (0..8; a row without
// directions ignores the facing) to `out`; nothing for no row, a facing
// above 8, facing 8 on a row given per direction, or an index other than 0
// and 1.
void area_offsets(offset_list_t& out, rangeinf_t* row, std::int32_t index, std::int32_t facing);

// The union of the row's offsets over the eight facings, sorted by y, then
// x, without duplicates; empty for no row or when the union is empty.
offset_list_t all_direction_offsets(rangeinf_t* row, std::int32_t index);

}  // namespace tavrin::battle::logic
