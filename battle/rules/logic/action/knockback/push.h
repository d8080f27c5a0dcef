#pragma once

// The push line of a knock-back: the target moves a number of cells in one
// direction and every unit in its way is shoved along, as far as the floor
// and the placement rules allow (push_units). The small pieces the other
// moving actions share sit here too: the push direction, the step of a
// direction, the stranded-hug test and the scoped stand-up of units that
// went down in the act (upright_guard_t).
//
// The result containers are keyed by unit serial, so that reruns of one
// battle walk them alike (an address order would differ between runs).
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/state/data/state.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

using push_rect_t = h_rect_t<std::int32_t>;
using push_cell_t = horizontal_t<std::int32_t>;

// The cell step of direction d: 0 {0, -1}, 1 {1, -1}, 2 {1, 0}, 3 {1, 1},
// 4 {0, 1}, 5 {-1, 1}, 6 {-1, 0}, 7 {-1, -1}; {0, 0} for any other value
// (-1 in particular).
push_cell_t push_step(std::int32_t d);

// The 8-way direction from the centre of `from` to the centre of `to`
// (rect_center of each): atan2(dy, dx) + pi / 2 wrapped into [0, 2 pi),
// times 8 / (2 pi), rounded to the nearest integer with halves upward, mod
// 8; -1 when the centres are equal.
std::int32_t push_direction(const push_rect_t& from, const push_rect_t& to);

// The direction a knock-back row pushes the target: the user's facing when
// the row's `aim` (byte 32) is non-zero, else push_direction(user, target).
std::int32_t push_direction_of(const unit::unit_t& user, const unit::unit_t& target,
                               const info::skillinf_t& row);

// The number of cells of a knock-back row: its `distance` (byte 36), at
// least 1.
std::int32_t push_distance_of(const info::skillinf_t& row);

// A unit with a stranded hug: it holds a hug whose held unit is gone, or
// is held by a live hug whose holder is gone. Such a unit takes no part in
// a push, a dash or a swap.
bool has_stranded_hug(const unit::unit_t& unit);

// Bit 1 of the current record's flag byte 70: a fixed unit, an obstacle
// that is never pushed.
bool is_fixed_unit(const unit::unit_t& unit);

// Cells per side of the unit's current record (its size field), at least
// 1; the unit's own size without a record.
std::int32_t size_class_of(const unit::unit_t& unit);

// Whether a footprint of `size_class` cells a side at top-left `cell`
// touches a wall cell (kind 1; any cell outside the floor counts).
bool push_hits_wall(const state_t& system, push_cell_t cell, std::int32_t size_class);

// Units that are down but take part in a push as if standing, by serial.
using down_units_t = std::map<std::uint32_t, std::shared_ptr<unit::unit_t>>;

// What a push reports, each container keyed by unit serial.
struct push_report_t {
    // The units that moved or stayed stuck in the line.
    std::map<std::uint32_t, unit::unit_t*> moved;
    // Each unit's footprint before the push (the first recorded wins).
    std::map<std::uint32_t, std::pair<unit::unit_t*, push_rect_t>> origins;
    // What stopped a unit whose last step failed: another unit, or null
    // for a wall. A unit that moves loses its entry.
    std::map<std::uint32_t, std::pair<unit::unit_t*, unit::unit_t*>> collisions;
};

// Performs the push of `target` away from `user` by the row's aim and
// distance and returns the direction used (0..7, -1 when none). Units in
// `down_units` stand for the duration (upright_guard_t). `moved_flag`, when
// given, is set to 1 once any step succeeded. Changes unit footprints and
// nothing else; ends after the first pass in which no step succeeds.
std::int32_t push_units(state_t& system, unit::unit_t& user, unit::unit_t& target,
                        const info::skillinf_t& row, push_report_t& report,
                        const down_units_t& down_units, std::uint8_t* moved_flag);

// Stands the down units up for its lifetime: each gets raw HP 1.0 (no
// limit flag) and, when the battle's unit map lacks its serial, an entry
// there. Destruction writes every saved raw HP back and erases the entries
// it made, so the battle state is as before.
class upright_guard_t {
public:
    upright_guard_t(state_t::unit_map_t& units, const down_units_t& down_units);
    ~upright_guard_t();
    upright_guard_t(const upright_guard_t&) = delete;
    upright_guard_t& operator=(const upright_guard_t&) = delete;

private:
    state_t::unit_map_t& units_;
    std::vector<std::pair<std::shared_ptr<unit::unit_t>, double>> saved_;
    std::vector<gameid::UNIT_ID> inserted_;
};

// The planner's dry run of a knock-back for a companion user: true when
// the push would leave a moved unit where the player's basic attack does
// not reach it. Only while the battle holds a party rule that cares (a
// player condition with bit 7 of byte 51, a companion with passive kind
// 131, or a live DP-bound companion). Leaves the battle as it found it.
bool knockback_loses_reach(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row);

// knockback_loses_reach as the planner's usability test of kind 21: 2
// (not worth it) when the knock-back loses the reach, else 0.
std::int32_t knockback_usability(unit::unit_t& user, unit::unit_t& target,
                                 const info::skillinf_t& row, std::int32_t user_value);

}  // namespace tavrin::battle::logic
