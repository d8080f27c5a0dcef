#pragma once

// The installation of the action performer in the battle's hook slot.

namespace tavrin::battle {
struct battle_hooks_t;
}

namespace tavrin::battle::act {

// Fills `perform_action` with the performer on the act's own battle (its
// globals, presentation generator and motion table); an act of a system
// without globals is logged once and shows nothing.
void install_perform_hooks(battle_hooks_t& hooks);

}  // namespace tavrin::battle::act
