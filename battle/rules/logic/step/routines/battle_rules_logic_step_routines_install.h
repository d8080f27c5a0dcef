#pragma once

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::logic {

// Fills the empty slots of the turn driver's chores: the condition refresh,
// the reservation timers, the act's visibility broadcast and the danger
// sense of a step.
void install_step_routine_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
