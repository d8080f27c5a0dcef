/*
 * Puts think_enemy into the enemy-thinking hook only while that hook is empty, so a handler set
 * earlier stays.
 */
#include "battle/logic/ai/enemy/battle_logic_ai_enemy_install.h"

#include "battle/hooks.h"
#include "battle/logic/ai/enemy/enemy_decision.h"

namespace tavrin::battle::logic {

void install_enemy_hooks(battle_hooks_t& hooks) {
    if (!hooks.think_enemy) {
        hooks.think_enemy.Set(&think_enemy);
    }
}

}  // namespace tavrin::battle::logic
