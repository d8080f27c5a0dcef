#pragma once

// Where the battle system meets the program's process-wide state: the game
// data's side of a battle (battle/game_link.h) on the saved game state, and
// the battle's root for the program.

#include <memory>

namespace tavrin::Interface {
struct port_makers_t;
}

namespace tavrin::battle {

class game_link_t;
struct root_t;
class system_t;

// The program's battle root; lives until the program ends.
root_t& program_root();
// The game data's side of a battle on the program's saved game state.
game_link_t& program_game_link();
// A battle system made with the program's root, game data, floor size,
// settings and script host, and `makers` for its facade.
std::shared_ptr<system_t> make_program_system(const Interface::port_makers_t& makers,
                                              bool init_flag, bool mp_raised);

}  // namespace tavrin::battle
