#pragma once

// Where the battle system meets the program's process-wide state: the game
// data's side of a battle (battle/state/data/game_link.h) on the saved game state, the
// battle's root for the program, and the program's battle body (the holder
// "Battle" of the process stack), whose core is the current battle system.

#include <memory>

namespace tavrin::Interface {
struct port_makers_t;
}

namespace tavrin::data {
class battle_link_t;
}

namespace tavrin::battle {

class game_link_t;
class screen_port_t;
struct root_t;
class system_t;

// The program's battle root; made on first use and never destroyed, so that
// a battle body released while the program ends still finds it.
root_t& program_root();
// The game data's side of a battle on the program's saved game state.
game_link_t& program_game_link();
// A battle system made with the program's root, game data, floor size,
// settings and script host, and `makers` for its facade. It keeps the puppet
// loader's accelerator storage that lives when it is made for its life,
// seeds the puppets' generator and seeds the installed effect runtime.
std::shared_ptr<system_t> make_program_system(const Interface::port_makers_t& makers,
                                              bool init_flag, bool mp_raised);
// Makes the program's battle body around a system make_program_system
// makes: as create_battle_body (battle/mode/life/battle_body.h).
int create_program_battle(const Interface::port_makers_t& makers, bool init_flag, bool mp_raised);
// The system of the program's battle body; null without one.
system_t* current_system();

// The program's battle surroundings for the life-cycle services
// (battle/mode/life/life_cycle.h): the holder "Battle", the program's game
// data and root, and systems made with `makers`.
struct battle_env_t;
battle_env_t& program_battle_env(const Interface::port_makers_t& makers);

// The game data's link to the program's battle (battle/mode/life/battle_body.h).
data::battle_link_t& program_battle_link();

// The same surroundings for the services that only use the battle that
// exists (the quick save): their maker is left as program_battle_env set it.
battle_env_t& program_battle_life();

// Installs the battle in the program: the reset of all game data's battle
// steps (the range table with the rest of the values the rules keep across
// battles).
void install_battle();

// Installs party_battle_port_t (battle/rules/party_service/party_services.h)
// on the program's battle, game data, root and battle surroundings as the
// game data's battle port, so that the party operations switch the active
// player with or without a running battle. Installing again changes
// nothing.
void install_party_service();

// Installs the game-data save's port onto the current battle: the battle
// exists while the battle process holds a system, and writes itself
// through system_t::serialize.
void install_battle_save();

// The screen port the program or the tool installed; null without one,
// which is logged the first time a battle asks for its screen.
screen_port_t* installed_screen_port();

}  // namespace tavrin::battle
