#pragma once

// The layout callback of a generated floor.

#include <cstdint>

#include "base/math/random.h"
#include "field/floor/rogue_map.h"

// Generates `map` (a fresh map) from the battle's seed words:
// 1. the room table's row of `layout_id` (pick_roominf,
//    field/floor/layout_tables.h) on a copy of the seeds, the built-in row
//    without one; a room count drawn from the row's range on that copy when
//    its ends differ;
// 2. SplitRect, SetPass and SetTip, drawing from a second copy of the seeds.
// The generator's state after its last draw becomes the process-wide
// xorshift128 state, also on failure; `seeds` are not changed.
// A failed step logs "CreateRogueMap: <step> error." (when logging is
// enabled) and throws std::domain_error("rouge map error.").
void CreateRogueMap(ROGUE::CRogueMap& map, std::uint32_t layout_id, const RandomState128& seeds);

// The same on the given row, as the built-in row or a picked one would be
// used after step 1 (the room count still drawn from a copy of the seeds).
void CreateRogueMap(ROGUE::CRogueMap& map, const ROGUE::SLayout& layout,
                    const RandomState128& seeds);
