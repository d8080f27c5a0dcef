#pragma once

// The mode's side of the rewards port (battle/rules/rewards/rewards_port.h):
// a dropped object's fall-in and a reward's footer made on the battle
// system over the rewards' state through its facade, and the scenario
// script's kotodama question asked of the game's script host. Installed by
// battle_mode_install.cpp.

namespace tavrin::battle {

class rewards_port_t;

// The mode's port object; lives for the whole process.
rewards_port_t& mode_rewards();

}  // namespace tavrin::battle
