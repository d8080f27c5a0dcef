#pragma once

// The small function objects the battle rules hand to the walks over floor
// objects, items and id sets, the variables of parameter formulas, and the
// callbacks an act calls (area entries, deaths, its subjects).
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "base/math/horizontal.h"
#include "base/string.h"
#include "battle/presentation/act/order.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
class subject_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class lower_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

class ai_t;
struct defeat_context_t;
struct use_context_t;
class target_t;

// The record id of the objects that walking units step over.
inline constexpr std::int32_t passable_object_id = 1014;

// ---- Floor-object predicates (true stops the walk).

// Any trap.
bool is_trap_object(const unit::lower_t& object);
// The object's record id is 1014.
bool is_kind1014_object(const unit::lower_t& object);
// The walk step's test around the captured cell: false for a 1014 object
// and a hidden trap; else whether the object lies within one cell
// (Chebyshev distance below 2) of `cell`.
std::function<bool(unit::lower_t&)> make_walk_step_test(horizontal_t<std::int32_t> cell);
// A trap whose record's sub-kind is 5.
bool is_sanctuary_trap(const unit::lower_t& object);
// The trap reveal of an act's area: each hidden trap loses its hidden flag,
// gets an ignite suborder {trap, 1, 1} and the log line of text 128 with
// its name (a show_log_t<8> line). Answers false (the walk goes on).
std::function<bool(unit::lower_t&)> make_trap_reveal(act::action_t& act);
// Reveals the traps of `rect` into `act`.
void reveal_traps_in(state_t& system, act::action_t& act, const h_rect_t<std::int32_t>& rect);

// ---- Id predicate: the id is in `ids` (captured by reference).
std::function<bool(gameid::ITEM_ID)> make_id_in_set(const std::set<gameid::ITEM_ID>& ids);

// ---- Formula variables (unsigned counts).

// Traps of record kind 4 that are not hidden.
std::uint32_t ignited_trap_count(const state_t& system);
// Traps of record kind 4.
std::uint32_t trap_count(const state_t& system);
// Living units (HP at least 1.0) of the acting unit's side: player-side for
// a player-side unit, enemy-side for an enemy-side one, 0 otherwise.
std::uint32_t friendly_unit_count(const unit::unit_t& unit);
// The footprint distance between the player and `unit`; 0 without a player.
std::uint32_t player_distance(const unit::unit_t& unit);
// The four variables by name ("ignited-trap", "trap", "friendly-unit",
// "distance"); 0 for any other name.
std::uint32_t formula_variable(const unit::unit_t& unit, const char* name);

// ---- Act callbacks.

// The subjects handler of an AI candidate evaluation: with `check_cell`,
// the AI's remembered cell is kept when some subject's footprint covers it,
// else it and the first companion become -1 and the second -2; with
// `copy_value`, when every subject is `unit` itself (or there is none),
// `value` goes into the third companion.
std::function<void(const std::vector<act::subject_t>&)> make_subjects_handler(unit::unit_t& unit,
                                                                              bool check_cell,
                                                                              bool copy_value,
                                                                              std::int32_t value);

// The act's death handling, run for every listed unit that fell during the
// act (the defeat sweep's per-unit handler). A unit no longer in the
// battle's unit map, or one without a killer, is not taken (false). A
// fallen bogey leaves the unit map and, at its first fall in the act, gets
// the bogey removal (an erase-actor suborder) instead of defeat reports;
// every other unit is registered as a defeat with the entry's cause.
// Answers whether the fall was taken.
bool handle_act_death(defeat_context_t& defeats, act::action_t& act, target_t& entry,
                      const use_context_t& use);

// An area an act moved a unit into.
struct area_entry_t {
    std::weak_ptr<unit::unit_t> unit;
    h_rect_t<std::int32_t> area;
};
// The area callback of the actions that move a unit into an area: the
// entry is recorded in `entries` (captured by reference) and the unit joins
// the battle's follow-up list of units the act changed.
using area_callback_t = std::function<void(unit::unit_t&, const h_rect_t<std::int32_t>&)>;
area_callback_t make_area_callback(std::vector<area_entry_t>& entries);

// The log callback of an attack resolution: the group-2 line `key` naming
// `unit` (coloured by side) goes into `act` as a show_log_t<4> line; a
// missing or empty text writes nothing. `act` and `unit` are captured by
// reference.
using log_callback_t = std::function<void()>;
log_callback_t make_unit_log_callback(act::action_t& act, const unit::unit_t& unit,
                                      std::int32_t key);

// The line handler of a marker update (the line of text 293 naming the
// marker flags a unit lost): appends the log order made for `unit`, the
// line and `partner` (may be null) to `orders`. An empty line appends
// nothing.
using marker_line_handler_t = std::function<void(const basic_string_t<char16_t>&)>;
marker_line_handler_t make_marker_line_handler(act::order_list_t& orders, const unit::unit_t& unit,
                                               const unit::unit_t* partner);

}  // namespace tavrin::battle::logic
