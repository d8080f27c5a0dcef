#pragma once

// The condition family's one door to the process: its action builders in
// the battle's root and the attack's counter-condition hook.

namespace tavrin::battle {
struct root_t;
struct battle_hooks_t;
}  // namespace tavrin::battle

namespace tavrin::battle::logic {

// Builds kinds 4 (condition_t), 5 (refresh_t), 6 (balloon_t), 28
// (inflict_t), 47 (greed_t), 61 (copy_conditions_t) and the implicit
// synthetic kinds 60 (bad_condition_t) and 64 (hug_condition_t).
void install_condition_actions(root_t& root);

// Fills the empty slots of the condition family: the defeat bundles'
// condition handovers (emit_condition_orders / emit_condition_suborders of
// battle/presentation/emit/condition_presentation.h) and counter_condition, a counter
// skill's kind-4 row applied as a condition_t with the defender as its
// user.
void install_condition_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
