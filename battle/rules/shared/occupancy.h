#pragma once

// Where a footprint may stand: whether its cells are open floor, and the
// occupancy test the placement and spawning code asks of a cell, by mode.
// Both read the battle's floor and change nothing.

#include <cstdint>
#include <functional>

#include "base/math/horizontal.h"
#include "battle/rules/unit/landing.h"

namespace tavrin::stratum {
class implement_t;
}

namespace tavrin::battle::unit {
class lower_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::logic {

struct placement_query_t;

// Whether every cell of `rect` (exclusive ends, row by row) is open floor:
// a cell of the floor whose floor byte is not 0. Cells off the floor, and
// every cell without a floor, are never open; an empty rectangle is open.
bool footprint_open(const stratum::implement_t* floor, const h_rect_t<std::int32_t>& rect);

// The occupancy modes of can_occupy.
inline constexpr std::int32_t occupy_floor_only = 0;
inline constexpr std::int32_t occupy_units = 1;

// Whether a square footprint of `size` cells whose top-left cell is `cell`
// may stand there, for the unit of `mover_id`:
// 1. every cell must be open floor;
// 2. mode 1: no unit of the battle overlaps it, in serial order; a flagged
//    unit (record byte 70 bit 1) does not count when the mover's record
//    (looked up once per call) has byte 73 bit 7;
// 3. modes 3 to 12: no floor object stands in it (only those `objects`
//    accepts, when given), and no flagged unit overlaps it;
// 4. modes 0, 2 and above 12: the floor alone;
// 5. with `gate`: a cell in no room is refused beside a room cell (its
//    eight neighbours), a cell of room r within taxicab distance 1 of any
//    doorway cell of room r.
bool can_occupy(state_t& battle, horizontal_t<std::int32_t> cell, std::int32_t mover_id,
                std::int32_t size, std::int32_t mode, bool gate,
                const std::function<bool(unit::lower_t&)>* objects = nullptr);

// can_occupy as the free-cell searches ask it: the query's battle, unit id,
// size, kind (the mode) and gate.
bool can_occupy_query(horizontal_t<std::int32_t> cell, const placement_query_t& query);

// The landing test of `unit`: can_occupy for its current record's id, size
// and kind (without a record, nowhere).
unit::stand_test_t stand_test_of(state_t& battle, const unit::unit_t& unit);

}  // namespace tavrin::battle::logic
