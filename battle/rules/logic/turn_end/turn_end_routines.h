#pragma once

// The turn-end routine of every unit: the player character's when a new
// turn opens, the companions' and enemies' in the upkeep of the turn
// driver. Each advances the unit's timers, works out its HP changes, runs
// the hunger of the player's party and the slow HP accumulator, applies
// the result and reports a death. The player's routine also counts down
// the floor-wide stopped-world and loss states and spawns traps for
// kind-14 passives. Orders are top-level orders of the caller's list,
// keyed with `viewer` (may be null).
//
// The turn-end-seen flag of a unit is its logic state's flag_b; the
// party's hunger progress counter is state_t::general_b, the floor-limit
// flag state_t::general_c and the healing-block word the floor settings'
// counter (negative: not decided yet, 0 healing allowed, other blocked).
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/defeat/hp_change.h"

namespace tavrin::battle::unit {
class player_unit_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

void player_turn_end(unit::player_unit_t& player, act::order_list_t& orders,
                     unit::unit_t* const& viewer);
// `full` false: the short form (HP changes only).
void companion_upkeep(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* const& viewer,
                      bool full);
void enemy_upkeep(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* const& viewer);
// A slowed unit at its group's round opening: the HP changes of the floor
// hazards under it (none with `skip`) and, when there is one, their
// application through the companion's (ally side) or the enemy's routine.
void slowed_hp_changes(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* const& viewer,
                       bool skip);

void end_stopped_world(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* const& viewer);
void end_loss_state(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* const& viewer);
void spawn_turn_traps(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* const& viewer);

// The whole points of the unit's HP accumulator added to `record` (the
// capping difficulty takes at most 1 point; a loss sets cause 4 and is
// listed); `max_hp` fetched first.
void take_accumulated_hp(unit::unit_t& unit, hp_change_t& record);

}  // namespace tavrin::battle::logic
