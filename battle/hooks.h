#pragma once

// The seams through which the battle reaches bodies that later parts of the
// battle bring (the battle screen first). Each hook is a HookSlot (one
// answer, app/shell_hooks.h) or a HookList (several fillers); the battle's
// root owns one set. An empty hook answers plainly, as the comment beside
// it says, and the battle logs each empty hook once when it starts
// (log_empty_hooks); tests fill them with recorders.

#include "app/shell_hooks.h"

namespace tavrin::battle {

class main_t;
class system_t;

struct battle_hooks_t {
    // Whether the battle screen waits for the player's input. Empty: not
    // idle.
    HookSlot<bool(main_t& screen)> screen_is_idle{"battle.screen_is_idle"};
    // Hands the 3D resources of the system's scene and actors to the script
    // engine, which keeps them until the battle is released, so that the
    // next battle finds them loaded. Run while the system is destroyed.
    // Empty: nothing is kept.
    HookSlot<void(system_t& system)> backup_resources{"battle.backup_resources"};
};

// One log line naming the empty hooks of `hooks`; nothing when all are
// filled.
void log_empty_hooks(const battle_hooks_t& hooks);

}  // namespace tavrin::battle
