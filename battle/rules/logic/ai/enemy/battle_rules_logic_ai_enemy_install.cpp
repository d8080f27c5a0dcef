/*
 * Puts the enemy decision into the battle's think_enemy hook, through which it is called.
 */
#include "battle/rules/logic/ai/enemy/battle_rules_logic_ai_enemy_install.h"

#include "battle/rules/logic/ai/enemy/enemy_decision.h"
#include "battle/state/data/hooks.h"

namespace tavrin::battle::logic {

void install_enemy_hooks(battle_hooks_t& hooks) {
    hooks.think_enemy.Set(&think_enemy);
}

}  // namespace tavrin::battle::logic
