#pragma once

namespace tavrin::Interface {

class guide_list_t;

// Installs the maker of every battle's HUD port (the program's HUD over the
// player's settings) on the port registry, and the program's operation-guide
// list: it fills the battle's "battle.hide_operation_guide" slot and the
// reset's guide steps (hide through that slot, then release the overlays).
void install_battle_hud();

// The program's operation-guide overlays; made on first use, never
// destroyed.
guide_list_t& program_guide_list();

}  // namespace tavrin::Interface
