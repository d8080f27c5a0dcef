#pragma once

// The lookups of the floor table "btFloorOrbelle" and the difficulty table
// "btDifficulty" (gamedata/tables/floor_records.h): floors by stage or serial, the
// entry and boss floors of a stage, the difficulty record of a value, the
// cached record of the current "Difficulty" script variable, and the floor
// offsets that choose the item, trap, youkon and youriki floors.

#include <cstdint>

#include "gamedata/tables/floor_records.h"

namespace tavrin::info {

// The exact lookup by serial is find_floorinf (gamedata/tables/tables.h).

// An id from 0x25000000 to 0x25FFFFFF is a stage id: the first floor of that
// stage in table order, or null. Any other id is a serial: the exact lookup.
const floorinf_t* find_floorinf_by_serial(std::int32_t id);

// The first floor whose serial is above `bound` (the table is sorted by
// serial); null when none is.
const floorinf_t* first_floorinf_above(std::int64_t bound);

// The serial of the first floor (in table order) of the stage of `id` (a
// stage id, or a floor's serial whose stage is taken); 0 when the id or the
// stage has no floor.
std::int32_t entry_floor_serial(std::int32_t id);

// From the floor of `id` (as find_floorinf_by_serial finds it) onwards in
// table order, the serial of the first floor of the same stage whose type is
// boss; 0 when there is none or no floor is found.
std::int32_t boss_floor_serial(std::int32_t id);

// The difficulty record of value v (the records sorted by id):
//  - v < 0: the first record whose id is not below v; the first record when
//    every id is below v;
//  - v = 0: the record with id 0, else the built-in default record;
//  - v > 0: the last record whose id is at most v; the last record when
//    every id is above v.
// Never null: an empty table gives the built-in default for every v, since
// the battle needs a record whatever the data holds.
const difficultyinf_t* find_difficultyinf(std::int32_t v);

// The record of the current "Difficulty" script variable. The variable is
// read on every call; the record is looked up only when the value differs
// from the cached one. The cached record is a copy, so that it stays valid
// when the table is reloaded; the pointer is always the same and shows the
// record of the latest call. Never null.
const difficultyinf_t* current_difficultyinf();
// The reset of all game data: the cache becomes {the default record,
// 0x7FFFFFFF}, so that the next call looks the record up again.
void reset_current_difficultyinf();

// The stage column of a floor (normal without a floor).
stage_column_t stage_column(const floorinf_t* floor) noexcept;

// The item floor offset for a floor number and a stage column: walk the six
// entries; the first whose bound is not 0 and, sign-extended and compared
// unsigned, at least the floor number gives its offset of the column (so a
// bound of -1 matches every floor); a bound of 0 ends the walk with 0, and so
// does a walk in which no entry matches.
std::int8_t item_floor_offset(const difficultyinf_t& difficulty, std::uint16_t floor_number,
                              stage_column_t column) noexcept;

// The floor that `offset` selects from the floor `serial` being played: for
// 0 the floor's own record; otherwise the serials serial + offset, then one
// step closer to `serial` at a time, are looked up, and the first that has a
// record of the same stage (equal serial / 1000) is taken; the floor's own
// record when none has. Null when the played floor has no record either.
const floorinf_t* floor_at_offset(std::int32_t serial, std::int32_t offset);

// The item, trap, youkon and youriki floors of the floor `serial` under the
// difficulty record: the item floor by item_floor_offset for the floor's
// number and stage, the others by the offset of the floor's stage column.
const floorinf_t* item_floor(const difficultyinf_t& difficulty, std::int32_t serial);
const floorinf_t* trap_floor(const difficultyinf_t& difficulty, std::int32_t serial);
const floorinf_t* youkon_floor(const difficultyinf_t& difficulty, std::int32_t serial);
const floorinf_t* youriki_floor(const difficultyinf_t& difficulty, std::int32_t serial);

}  // namespace tavrin::info
