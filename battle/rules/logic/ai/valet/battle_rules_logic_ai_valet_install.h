#pragma once

// Fills the battle's companion and bogey decision slots (battle/state/data/hooks.h)
// with the decisions of this library.

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::logic {

// Sets think_valet and think_bogey when they are empty.
void install_valet_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
