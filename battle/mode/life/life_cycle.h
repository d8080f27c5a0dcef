#pragma once

// The battle's life as the script drives it: made (initialize_battle), run
// (run_battle, the system's start each time), shown and activated, and
// released; the quick and interruption saves taken while it runs. Each
// service takes the battle's surroundings (battle_env_t): the holder
// "Battle" whose body owns the system, the game data's side, the root and
// the maker of a system. Without a battle body the services do nothing and
// report false.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavrin::process::stepping::detail {
class process_t;
}

namespace tavrin::battle {

class game_link_t;
struct root_t;
class system_t;

struct battle_env_t {
    process::stepping::detail::process_t& holder;
    game_link_t& game;
    root_t& root;
    // Makes a battle system with the environment's game data and root.
    std::function<std::shared_ptr<system_t>(bool init_flag, bool mp_raised)> make;
};

// Releases a battle that exists, empties the saved battle document, with
// `refresh` raises the player's MP by one towards its maximum (integer
// variable 14, at least 1) and resets the scheduled turn, then makes the
// battle body. True when a battle was made; false (logged) when making it
// failed or when an older body survived its release.
bool initialize_battle(battle_env_t& env, bool init_flag, bool refresh);
// Brings the battle body to the top of the process stack, on its first run
// activates it and resets its step, and runs the system's start. False
// without a battle or when the start throws.
bool run_battle(battle_env_t& env);
// Releases the battle body, drops the kept 3D resources ("btl_backuped_
// resource" set to nil, a full collection) and resets the mode values.
void release_battle(battle_env_t& env);
void set_visible(battle_env_t& env, bool visible);
// Active: running; else with `hold` frozen but active (true); else stopped
// and inactive (false). False without a battle.
bool set_active(battle_env_t& env, bool active, bool hold);

// The quick save: without `take_now` only marked pending; otherwise taken
// (during a battle unless its saving is disabled, outside one while system
// flag 1 is set), with the scenario's follow-up when `follow_up` is set.
// The pending mark is cleared either way.
void save_progress(battle_env_t& env, bool take_now, bool follow_up);
// The interruption save, written at once under the floor's name (battle
// text 104, or 20 without a name), resuming at the battle's label. Only
// during a battle whose saving is not disabled.
void save_interruption(battle_env_t& env);

// The 3D resources of the system's scene and actors that the script engine
// keeps between battles: the scene's models, then each actor's figure (its
// holder's resources, its accessories' models and its face textures).
std::vector<std::shared_ptr<void>> collect_kept_resources(system_t& system);

}  // namespace tavrin::battle
