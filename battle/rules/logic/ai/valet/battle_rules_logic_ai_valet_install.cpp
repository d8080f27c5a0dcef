/*
 * Puts this library's two decision routines into the hook slots that serve valet and bogey units.
 */
#include "battle/rules/logic/ai/valet/battle_rules_logic_ai_valet_install.h"

#include "battle/rules/logic/ai/valet/valet_decisions.h"
#include "battle/state/data/hooks.h"

namespace tavrin::battle::logic {

void install_valet_hooks(battle_hooks_t& hooks) {
    hooks.think_valet.Set(&think_valet);
    hooks.think_bogey.Set(&think_bogey);
}

}  // namespace tavrin::battle::logic
