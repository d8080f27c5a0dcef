#pragma once

// Where the party services meet the program: the game data's view of the
// battle's player switch, over the program's battle.

namespace tavrin::battle {

// Installs party_battle_port_t (battle/rules/party_service/party_services.h) on the
// program's battle, game data, root and battle surroundings as the game
// data's battle port, so that the party operations switch the active
// player with or without a running battle. Installing again changes
// nothing.
void install_party_service();

}  // namespace tavrin::battle
