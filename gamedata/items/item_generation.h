#pragma once

// Generation and identification of items (members of item_t, gamedata/state/
// item_entry.h, bodies in gamedata/items/item_generation.cpp), and what they keep
// beside the entries:
//
// - The item random state: integer variable 23 holds the state of a 32-bit
//   xorshift generator. When it is 0, a generator freshly seeded from a
//   random identifier and stepped once gives the state. The state is
//   written back after each use. The append placement and the choice of a
//   replaced slot draw from it.
// - The identification streak: one process-wide {last outcome, run length}
//   shared by all identification draws (gamedata/tables/process_data.h).
// - The claim map of the dungeon record: at the first meeting of an item id
//   in a battle, state 1 (not known) or 2 (known) is written for it.

#include <cstdint>

#include "base/math/math_helpers.h"

namespace tavrin::data {
class item_list_t;
}  // namespace tavrin::data

namespace tavrin::data {

// Append ids with a meaning of their own.
inline constexpr std::int32_t append_extra = 19;
inline constexpr std::int32_t append_curse = 41;
// The passive whose holder takes no extra-append bit.
inline constexpr std::int32_t no_extra_append_passive = 0x24000014;
// The stage whose floors never curse a rolled piece.
inline constexpr std::int32_t curse_free_stage = 0x25000001;

// The identification streak (process-wide).
band_curve_t& identification_streak();

}  // namespace tavrin::data

namespace tavrin::battle {

// Marks every bag entry with the id (not 0) identified: bit 4 set, bit 3
// cleared. The battle calls it with dungeon_state_t::claim whenever an item
// kind becomes known.
void identify_item_kind(std::int32_t id);
// The same on a given list (its saved form is the caller's to drop); true
// when some entry had the id.
bool identify_item_kind(data::item_list_t& list, std::int32_t id);

}  // namespace tavrin::battle
