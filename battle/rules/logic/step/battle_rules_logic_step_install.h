#pragma once

// Fills the hook slots the step routines answer: the turn driver's view
// scope and its report of moved units, the sight refresh and the hug
// partner's position update of the effect reports, and the refresh after
// the player's placement. A slot
// already filled is left alone.

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::logic {

void install_step_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
