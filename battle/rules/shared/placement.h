#pragma once

// Where a unit may stand and whether it may take a step: whether a
// footprint fits on open floor without overlapping the units that block it
// (by placement mode), whether a diagonal step squeezes past corners, which
// way the player's unit slides along when its step is blocked, and a free
// neighbour cell for something to be put down near a cell.
//
// Placement modes: 0 ordinary (party units through find_blocking_unit,
// others blocked by every unit but flagged ones they may pass); 1 the
// player's own steps (companions outside a hug never block); 2 the floor
// alone; any other value as mode 0 for units off the party.
//
// Facings are 0..7 clockwise from north; angles are radians, 0 north,
// growing clockwise. Changes nothing but a meddler record handed in.
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "base/math/horizontal.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Collects the units in the special state that blocked a placement, under
// the record's key (-1 without one).
struct meddler_record_t {
    using units_t = std::unordered_multimap<std::int32_t, std::shared_ptr<unit::unit_t>>;

    std::optional<std::int32_t> key;
    // Made on the first insertion, with 8 buckets and a maximum load factor
    // of 1.0.
    std::unique_ptr<units_t> units;

    void insert(const std::shared_ptr<unit::unit_t>& unit);
};

// Whether a companion in the way of a party unit lets it pass, and which
// unit blocks: walks `units` in serial order and returns the first other
// unit that overlaps `rect` and that `obstacle` (none: every unit) accepts,
// passing over a companion (ally bit 1) when the mover is a party unit, the
// companion may move (the battle's may_move hook), has not seen its turn
// end (its logic state's flag_b), has not acted, and the mover's formation
// rank orders before the companion's (a clear flag before a set one, else
// the smaller rank; a unit without a rank blocks). End when none blocks.
state_t::unit_map_t::const_iterator find_blocking_unit(
    const state_t::unit_map_t& units, unit::unit_t& mover, const h_rect_t<std::int32_t>& rect,
    const std::function<bool(const unit::unit_t&)>& obstacle = {});

// Whether `rect` is open floor that no unit blocks in `mode` (see above).
// A blocker in the special state that is not flagged is recorded in
// `meddlers` when one is given.
bool placement_test(unit::unit_t& unit, std::int32_t mode, const h_rect_t<std::int32_t>& rect,
                    meddler_record_t* meddlers);
// placement_test with the unit's footprint moved to top-left cell `cell`.
bool fits_at(unit::unit_t& unit, std::int32_t mode, horizontal_t<std::int32_t> cell,
             meddler_record_t* meddlers);

// Placement mode 3 for move mode 3, else 1 for the player character and 0
// for others; a diagonal step also needs both side footprints (the
// footprint moved by facing - 1 and facing + 1) to be open floor.
bool can_step_to(unit::unit_t& unit, const h_rect_t<std::int32_t>& dest, std::int32_t facing,
                 std::int32_t move_mode);
// can_step_to with the footprint moved by the facing's step (a facing
// outside 0..7 moves nothing).
bool can_step(unit::unit_t& unit, std::int32_t facing, std::int32_t move_mode);

// The facing the player's unit walks for a requested facing and the input
// angle: the facing itself when free, else a slide along the obstacle, or
// -1.
std::int32_t slide_direction(unit::unit_t& unit, std::int32_t facing, float angle);
// The facing turned by n towards the input angle when the turned step is
// free (placement mode 1); -1 for a NaN angle, an angle within one degree
// of the facing's, or a blocked turn.
std::int32_t slide_turn(float angle, std::int32_t facing, unit::unit_t& unit, std::int32_t n);

// A free neighbour of `cell` for the unit (its current record's kind and
// size, its origin record's id), searched from `facing`.
free_cell_t free_cell_near(horizontal_t<std::int32_t> cell, std::int32_t facing,
                           unit::unit_t& unit);
// The same for a footprint of `size` cells of movement kind `kind` placed
// for record id `id` (a floor object).
free_cell_t free_cell_near(horizontal_t<std::int32_t> cell, std::int32_t facing, state_t& battle,
                           std::int32_t kind, std::int32_t size, std::int32_t id);

// The unit's footprint moved by direction d's step (zero outside 0..7).
h_rect_t<std::int32_t> moved_footprint(const unit::unit_t& unit, std::int32_t d);

}  // namespace tavrin::battle::logic
