#pragma once

// The game-data reset's place in the script host.

namespace tavrin::data {

// Installs reset_all (gamedata/saves/reset.h) as the script host's game-data
// reset port (script/host/scenario_link.h), whose variable initialisation and scenario
// shut-down call it, and installs the reset's item-selection step, which
// lives in the game data itself.
void install_game_data_reset();

}  // namespace tavrin::data
