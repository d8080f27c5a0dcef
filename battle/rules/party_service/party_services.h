#pragma once

// The active player and the party outside the battle system object: the
// switch of the active player (from the script, the camp menus and the
// battle screen), the cycle to the next entered player, the MP gauge after
// an MP change, the player record id for the actors and the script row of
// the player's placement. Most services also work without a battle, then
// acting on the game data alone.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "gamedata/common/battle_port.h"

namespace tavrin::driver {
class node_t;
}

namespace tavrin::battle::unit {
class player_unit_t;
}

namespace tavrin::battle {

class game_link_t;
class state_t;
struct battle_hooks_t;

// What the services work on: the battle (null without one), the game
// data's side, the battle's hooks (the camp) and the quick save taken at
// once with the scenario's follow-up, which the battle's life cycle
// answers (empty: no save is taken).
struct party_env_t {
    state_t* system = nullptr;
    game_link_t* game = nullptr;
    battle_hooks_t* hooks = nullptr;
    std::function<void()> quick_save;
};

// A switch's answer: the new player unit (null outside a battle) and
// whether the switch was done.
struct player_switch_t {
    std::shared_ptr<unit::player_unit_t> unit;
    bool done = false;
    // The last presentation node of the exchange on the floor (null when
    // nothing was presented).
    std::shared_ptr<driver::node_t> chain;
};

// Without a battle only integer variable 0 changes. In a battle a busy
// screen refuses the switch unless `force` or the camp runs; a present
// player is replaced (placement mode `mode`) and the quick save follows,
// otherwise the player is placed.
player_switch_t switch_player(party_env_t& env, std::int32_t id, std::int32_t mode, bool force);
// switch_player, then, when done and the camp runs, every live camp
// listener is told the id (expired ones are removed).
player_switch_t set_active_player(party_env_t& env, std::int32_t id, std::int32_t mode, bool force);
// The next entered player after integer variable 0 (ascending, wrapping;
// the smallest when the current id is not entered). Not done without
// entered players or when the candidate is the current id.
player_switch_t next_active_player(party_env_t& env, std::int32_t mode);

// Queues the MP gauge (integer variable 14 as the maximum, the status
// record's MP kept within [0, maximum]) when a player exists.
void on_change_mp(state_t& system);

// The player's unit-record id; 0 without a battle or a player.
std::int32_t current_player_record_id(state_t* system);

// The script row of the player's placement: the player id is integer
// variable 0 (the smallest entered id when it is not entered; 0 and false
// without entered players), the cell (x + 2, z + 2) with 0x80000000 kept
// unset; the companions are settled after it. True when a player was made.
bool set_player_row(party_env_t& env, std::int32_t x, std::int32_t z, std::int32_t direction);

// The game data's view of the battle's player switch.
class party_battle_port_t final : public data::battle_port_t {
public:
    party_battle_port_t(party_env_t (*env)(), data::battle_link_t& link) : env_(env), link_(link) {}
    bool battle_running() override;
    // set_active_player (id, mode 1, force false); the id 0 is refused.
    bool set_active_player(std::int32_t id) override;
    // The link to the battle that holds the generators item generation draws
    // from while a battle runs.
    data::battle_link_t& link() override { return link_; }
    // (battle/rules/party_service/party_port.cpp) Without a battle: false,
    // nothing, nothing. boss_alive walks the units in serial order for one
    // with foe bit 0x02 and a raw HP of at least 1.0; on_change_mp runs
    // on_change_mp above; floor_initialized copies the difficulty record's
    // floor-start flags into the dungeon record (loaded, its saved form
    // dropped).
    bool boss_alive() override;
    void on_change_mp() override;
    void floor_initialized() override;

private:
    party_env_t (*env_)();
    data::battle_link_t& link_;
};

}  // namespace tavrin::battle
