#pragma once

// The enemy kinds that a floor's drop tables offer for a unit group, as a
// weighted list of unit records (the caller shuffles it before it picks).

#include <cstdint>
#include <functional>
#include <span>

#include "battle/rules/shared/random_recipes.h"

namespace tavrin::info {
struct droppedinf_t;
struct unitinf_t;
}  // namespace tavrin::info

namespace tavrin::battle::logic {

// What the walk reads of the game data, handed in.
struct drop_sources_t {
    // The drop table of the current rank, its records filtered by their mode
    // flags (byte 32).
    std::span<const info::droppedinf_t> rank_table;
    // The dungeon drop table of the current mode and difficulty.
    std::span<const info::droppedinf_t> dungeon_table;
    // The current dungeon mode and difficulty.
    std::int32_t mode = 0;
    std::int32_t difficulty = 0;
    // The unit record of an id ("btUnit"), or null.
    std::function<const info::unitinf_t*(std::int32_t)> find_unit;
};

// Whether a rank drop record with these mode flags takes part: mode 1 tests
// bit 4 at difficulty 1 and bit 5 at difficulty 2 or 3; mode 3 tests bit 7
// at difficulty 1 to 3; any other difficulty of modes 1 and 3 excludes it;
// modes 0 and 2 test bit 0; any other mode excludes every record (the
// layout has no flag for it).
bool drop_record_takes_part(std::uint8_t mode_flags, std::int32_t mode, std::int32_t difficulty);

// 1. The rank table: each record that takes part is seen; it becomes a
//    candidate when its id is not negative and of none of the classes 0x00,
//    0x01, 0x26, 0x29 and 0x2A (high byte), its interpolated rate at `level`
//    is above 0, and its unit record exists with a kind of 6 to 11 and the
//    group value (the word at byte 8) `group`.
// 2. The dungeon table: every record whose id was not seen in step 1, on
//    the same conditions (no mode flags).
// A candidate is added as {rate, unit record}, its rate to the list's total.
void collect_drop_candidates(const drop_sources_t& sources, std::int32_t level, std::int32_t group,
                             weighted_list_t<const info::unitinf_t*>& list);

}  // namespace tavrin::battle::logic
