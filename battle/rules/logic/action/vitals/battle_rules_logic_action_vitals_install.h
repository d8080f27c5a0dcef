#pragma once

// The vital rules' one installation: the builders of their action classes
// and the battle slots of the DP changes, the level-up presentation and the
// enemies' disguise and growth.

namespace tavrin::battle {
struct battle_hooks_t;
struct root_t;
}  // namespace tavrin::battle

namespace tavrin::battle::logic {

// Adds the builder of kinds 3, 8, 9, 26, 58, 68, 70, 79, 80, 83, 84 and 86
// to the root's action builders.
void install_vitals_actions(root_t& root);

// Fills, where they are empty: the DP gain as orders (the defeat's context
// value, when not 0, is the serial the orders are keyed to) and as the DP
// suborder of an act; the level-up orders and suborders; the disguise and
// growth steps of an enemy's turn end; the player's DP decay (the DP order
// and the leaving companions) and the turn end's DP gain presentation
// (turn_dp_amount).
void install_vitals_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
