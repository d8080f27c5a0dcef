#pragma once

// One ordinary step of a unit by one cell, and the neighbour lists the
// movement pickers of computer-controlled units try in order.
//
// step_unit applies the deviations some passives impose on a step (a
// stumble, a wobbling gait, a cautious side-step out of the party's
// reach), moves the unit and records a move order. The caller has tested
// the requested step (can_step) already. Draws come from the dungeon
// record's stumbling streams (G7 the first, G6 the second; the record is
// marked changed before each draw) and the unit's AI stream 0.
//
// User-interface thread only; the battle changes at once, the orders are
// presented later.

#include <cstdint>
#include <vector>

#include "base/math/horizontal.h"

namespace tavrin::stratum {
class implement_t;
}

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// One candidate step: the direction (-1 staying), the cell the unit's
// top-left cell moves to, and its cell index (-1 off the floor).
struct neighbour_t {
    neighbour_t() = default;
    // The cell moved by direction `dir`'s step (-1 and values outside 0..7
    // move nothing), indexed on `floor` (no floor: -1).
    neighbour_t(horizontal_t<std::int32_t> cell, std::int32_t dir,
                const stratum::implement_t* floor);

    std::int32_t dir = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t index = -1;

    friend bool operator==(const neighbour_t&, const neighbour_t&) = default;
};

// The situation a decision runs in (the turn driver's); the player's step
// command passes 0.
inline constexpr std::int32_t situation_player_step = 0;

// Steps the unit towards `dir` (or a deviation of it) and records its move
// order in `orders`; a stumble in place moves nothing and records nothing.
// Always true. A direction outside 0..7 moves nothing and keeps the facing.
bool step_unit(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
               std::int32_t avoid_objects, std::int32_t dir, bool steady);

// The 8 neighbours of the unit's top-left cell, directions 0..7, shuffled
// with the unit's AI stream 0.
std::vector<neighbour_t> shuffled_neighbours(unit::unit_t& unit);

// Walks `cells` in order: a stay record (-1) ends with -1; a record whose
// step can_step allows (in move_mode) is taken with step_unit and gives 1;
// 0 after the last record.
std::int32_t try_steps(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                       std::int32_t avoid_objects, const std::vector<neighbour_t>& cells,
                       std::int32_t move_mode);
// try_steps with move mode 3 in situation 2, else 0; whether it gave
// anything but 0.
bool try_neighbours(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                    std::int32_t avoid_objects, const std::vector<neighbour_t>& cells);
// 0 without recent cells (entry_target untouched); otherwise clears the
// AI's entry target and tries the shuffled neighbours, cells off the trail
// first, then the older trail cells first: 1 when a step was taken, else
// -1.
std::int32_t step_off_trail(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation);

}  // namespace tavrin::battle::logic
