#pragma once

// The one file of battle/rules/logic/ai that touches the battle's hooks: fills
// the slots whose bodies live in this library.

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::logic {

// Fills, where they are empty: the decision of a computer-controlled unit
// (think, by its class; the caller counts it), the player's perception of the visibility
// refresh (perceive_in_room and perceive_in_sight, through the perception
// passes with the player's sight radius).
void install_ai_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
