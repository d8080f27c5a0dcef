#pragma once

// The door through which the relocation and companion routines reach the
// battle's hooks.

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::logic {

// Fills the empty slots of the fired reservations (relocation, removal),
// the companion and enemy releases, the DP departure and the pending
// companion command with this library's bodies; a filled slot is left
// alone.
void install_relocation_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::logic
