#pragma once

// The condition advance of a unit's turn end and its presentation: the
// timed conditions count down and the expired ones go; for the player
// character the same step also advances the battle's elapsed-turn
// counters, the timed floor modifiers and the traps' lifetimes.
// advance_turn_timers turns the result into top-level orders (condition
// display, ended detection, removed traps, trap footers) and spreads the
// player's expired shared conditions to the companions.
//
// Keying of every order: with a viewer, key 0 and keys {unit, viewer};
// without one, key = the unit.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/presentation/act/order.h"
#include "gamedata/unit_tables/conditions.h"

namespace tavrin::battle::unit {
class lower_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// The group whose presence pauses the shared conditions' count-down.
inline constexpr std::int32_t pausing_group = 0x24000009;
// A trap lifetime that never counts down.
inline constexpr std::int32_t permanent_trap_turns = 0x7FFFFFFF;

// The unit's turn-end count-down by its class: the player character gives
// the extended result (advance_conditions_result_ex), a bogey unit none
// (null) and advances nothing, every other unit the base result.
std::unique_ptr<unit::advance_conditions_result_t> advance_conditions(unit::unit_t& unit);

// The count-down of the unit's condition table (the common core of both
// results), then the unit's alternation word (kind-28 state k: 0 when k is
// 0, else it flips between 0 and k). The shared-expired list is filled
// only for the player character (`friendly` bit 0x01).
void advance_condition_table(unit::unit_t& unit, unit::advance_conditions_result_t& result);

// The turn-end timers of `unit`: standing kind-135 conditions granted, the
// advance (unless `skip`) and its orders. `viewer` may be null.
void advance_turn_timers(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* const& viewer,
                         bool skip);

// The key-293 line naming the detection kinds that ended (bits of
// `flags_before` clear in `flags_now`; no line for an empty text), then an
// upd_marker_t of the floor's combined flags and the marker-display bit.
void push_detection_change(act::order_list_t& orders, unit::unit_t& unit,
                           std::uint32_t flags_before, std::uint32_t flags_now,
                           unit::unit_t* const& viewer);

// For every non-null object: a del_unit_actor_t of its serial (no fade)
// and its key-24 log line, keyed to `user`.
void push_removed_objects(act::order_list_t& orders, unit::unit_t& user,
                          const std::vector<std::shared_ptr<unit::lower_t>>& objects,
                          unit::unit_t* const& viewer);

}  // namespace tavrin::battle::logic
