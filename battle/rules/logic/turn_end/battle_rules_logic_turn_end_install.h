#pragma once

// The turn end's one installation: the turn driver's turn-end slots.

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::logic {

// Fills the upkeep of a companion (the short or full form) or an enemy
// when its group's round opens, the HP changes of the slowed units then,
// and the player's turn end at a turn opening (no viewer).
void install_turn_end_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
