#pragma once

// The battle's root: what outlives one battle system. It owns the values
// the rules share across battles (battle_globals_t) and the hooks to the
// bodies later parts bring (battle/hooks.h). The installation makes one for
// the program; every battle system is handed its root.

#include "battle/globals.h"
#include "battle/hooks.h"

namespace tavrin::battle {

struct root_t {
    battle_globals_t globals;
    battle_hooks_t hooks;
};

}  // namespace tavrin::battle
