#pragma once

// The battle's functions of the script API: one signature row per function
// (script/api/binding_frame.h), in the script API's registration order. The
// rows reach the battle through the surroundings handed to their
// registration (battle/mode/life/life_cycle.h), which the Lua state keeps; a
// state registered without them sees no battle.

#include <cstdint>
#include <span>

#include "script/api/binding_frame.h"

struct lua_State;

namespace tavrin::battle {

struct battle_env_t;
class system_t;

// The rows, in registration order.
std::span<const api::function_row_t> battle_script_functions();

// Publishes the rows into the global table of `state`; their bodies use
// `env`, which must outlive the state's use of them.
void register_battle_script_functions(lua_State* state, battle_env_t& env);
// The surroundings the rows of `state` use; null when none were registered.
battle_env_t* script_battle_env(lua_State* state);

// The unset script coordinate: passed through unchanged.
inline constexpr std::int32_t script_unset = -2147483647 - 1;
// Script cells are grid cells two in from the grid's edge. The sums are
// taken in 64 bits: a result outside the signed 32-bit range is unset.
std::int32_t script_to_grid(std::int32_t value);
std::int32_t grid_to_script(std::int32_t value);

// Puts one unit (kind 1) or floor object (kinds 3 and above) of unit record
// `unit_id` near the script cell {x, z}; `flags` bit 0 stacks a unit, bit 1
// makes it a mutant (for an object: its exposure value); `level` is a
// unit's floor-relative level or an object's trap code. The serial of what
// was put, or 0: without a battle, for an unknown record, for player and
// companion records (kinds 0 and 2) and when no cell is found.
std::uint32_t add_any_unit(system_t* system, std::int32_t unit_id, std::int32_t x, std::int32_t z,
                           std::int32_t direction, std::int32_t level, std::int32_t flags);

// The floor objects of the script (battle/api/script_rewards.cpp); each
// answers false (or 0) without a battle. The selected item on the script
// cell {x, z} (a copy; the selection is kept); the floor's initial traps
// (without the script's trap kinds when asked), items and stops; the reward
// drop around the script cell {x, z}.
bool add_selected_item(system_t* system, std::int32_t x, std::int32_t z);
bool add_initial_traps(system_t* system, bool exclude_script_traps);
bool add_initial_items(system_t* system);
bool add_initial_stops(system_t* system);
std::int32_t add_reward_items(system_t* system, std::int32_t x, std::int32_t z,
                              std::int32_t direction, float bonus_switch, std::int32_t defeated_id,
                              bool no_unique);

// The Lua function behind BTL_AddInitialStopSp: its table {percentage,
// entries...} (an entry: a unit id, or {unit id, weight}) scatters stop
// objects over that percentage of the free room cells. Bad entries are
// logged and skipped. The stack is emptied; no results.
int add_initial_stop_sp(lua_State* state);

// Installs the rows in the program's script host (every new Lua state
// gets them, with the program's battle), the battle's own function
// BTL_AddInitialStopSp in the game data's script functions, and the
// program root's slots that ask the script engine (script_hooks.h) with
// the keeping of a released battle's resources. Once, before start-up.
void install_battle_script_functions();

}  // namespace tavrin::battle
