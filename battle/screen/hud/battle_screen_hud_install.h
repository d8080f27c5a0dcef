#pragma once

namespace tavrin::Interface {

// Installs the maker of every battle's HUD port (the program's HUD over the
// player's settings) on the port registry.
void install_battle_hud();

}  // namespace tavrin::Interface
