#pragma once

// The installation of the floor-state actions: their builders in the
// battle's root and the darkness and detected-kinds hook slots.

namespace tavrin::battle {
struct root_t;
struct battle_hooks_t;
}  // namespace tavrin::battle

namespace tavrin::battle::logic {

// Adds the builder of kinds 16, 17, 31, 52, 56, 67, 72, 76, 81 and 82.
void install_field_state_actions(root_t& root);

// Fills the slots push_show_dark, push_show_dark_so and detected_kinds_text
// that are still empty.
void install_field_state_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
