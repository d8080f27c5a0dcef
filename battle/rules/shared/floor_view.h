#pragma once

// The battle floor's cells as the area, reach and placement rules read
// them: a coordinate outside the floor (or any coordinate without a floor)
// reads as the outside cell (kind 1, no room, not open). Coordinates are
// taken in 64 bits so that unset offsets translated by a position stay
// outside instead of wrapping onto the floor.

#include <cstdint>

#include "field/floor/cell.h"

namespace tavrin::stratum {
class implement_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::logic {

// The battle's floor implementation; null before a floor is built.
const stratum::implement_t* floor_grid(const state_t& battle);

const stratum::cell_t& floor_cell(const stratum::implement_t* floor, std::int64_t x,
                                  std::int64_t y);

// A non-zero open flag: a unit can stand there.
bool is_open_cell(const stratum::implement_t* floor, std::int64_t x, std::int64_t y);

// The 0-based room of the cell, -1 for none (corridors, walls, outside).
std::int32_t room_of_cell(const stratum::implement_t* floor, std::int64_t x, std::int64_t y);

// The cell index y x width + x, -1 outside the floor.
std::int32_t cell_index_of(const stratum::implement_t* floor, std::int64_t x, std::int64_t y);

}  // namespace tavrin::battle::logic
