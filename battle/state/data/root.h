#pragma once

// The battle's root: what outlives one battle system. It owns the values
// the rules share across battles (battle_globals_t) and the hooks to the
// bodies later parts bring (battle/state/data/hooks.h). The installation makes one for
// the program; every battle system is handed its root.

#include <cstdint>
#include <set>

#include "base/hooks.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"

namespace tavrin::battle {

namespace logic {
struct action_build_t;
}

struct root_t {
    battle_globals_t globals;
    battle_hooks_t hooks;
    // The builders of the action classes the rule families' libraries
    // hold (battle/rules/logic/action/make_action.h): each builds the kinds it
    // owns and leaves the others alone.
    HookList<logic::action_build_t&> action_builders;
    // The effect kinds already logged as built by none of them (once each).
    std::set<std::int32_t> unbuilt_kinds_logged;
};

}  // namespace tavrin::battle
