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
#include "gamedata/game_ids.h"

namespace tavrin::battle {
class system_t;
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

struct ai_t;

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
void reveal_traps_in(system_t& system, act::action_t& act, const h_rect_t<std::int32_t>& rect);

// ---- Id predicate: the id is in `ids` (captured by reference).
std::function<bool(gameid::ITEM_ID)> make_id_in_set(const std::set<gameid::ITEM_ID>& ids);

// ---- Formula variables (unsigned counts).

// Traps of record kind 4 that are not hidden.
std::uint32_t ignited_trap_count(const system_t& system);
// Traps of record kind 4.
std::uint32_t trap_count(const system_t& system);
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

}  // namespace tavrin::battle::logic
