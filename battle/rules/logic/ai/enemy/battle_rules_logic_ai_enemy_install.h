#pragma once

// The one file of battle/rules/logic/ai/enemy that touches the battle's hooks:
// fills the enemy decision slot.

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::logic {

// Fills think_enemy with the enemy decision when it is empty.
void install_enemy_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
