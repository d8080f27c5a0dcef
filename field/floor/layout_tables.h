#pragma once

// The layout tables and the open room: the room table "btRoom" as the floor
// reads it (gamedata/tables/room_record.h, ordered by id read unsigned), which row
// lays out a layout id and the generator's parameters of a row; and the
// open-room layout, one rectangular room of a x b cells with wall margins of
// 2 cells left, right and above and 3 below. floor_t::load_layout
// (field/floor/floor.h), which chooses between them, is defined with them.

#include <cstdint>

#include "base/math/random.h"
#include "field/floor/rogue_map.h"

namespace tavrin::stratum {

struct roominf_t;

// The room table's row of `layout_id` (the table loaded first), or null.
// Ids of 1000 and above are unique: the row with that id, or null. Ids
// below 1000 may be shared: one row of the id, the row itself when it is
// alone, else one of them drawn uniformly from `state` (RandomRange over the
// index); without a row of the id, the first row with a larger id below
// 1000, or the last row below 1000 when every one has a smaller id; null
// when no row lies below 1000. Only the shared pick draws.
const roominf_t* pick_roominf(std::uint32_t layout_id, RandomState128& state);

// The generator's columns of a row.
ROGUE::SLayout layout_row(const roominf_t& row);

// Lays out `map` (a fresh map) as the open room: W = a + 4 and H = b + 5
// cells, row by row 2 wall rows, b rows of 2 walls, a room cells and 2
// walls, and 3 wall rows. Walls are fresh cells; room cells have origin 1,
// kind room, room 1, floor 1. One block (a room block of room 1), block
// room {0, 0, 1, 1}, cell room {0, 0, W, H} (the whole map, margins
// included). When the cells made are not W x H (a negative size) or the
// floor would be empty or pass the generator's largest, logs the sizes and throws
// std::domain_error("rouge map error.").
void make_open_room(ROGUE::CRogueMap& map, std::int32_t a, std::int32_t b);

}  // namespace tavrin::stratum
