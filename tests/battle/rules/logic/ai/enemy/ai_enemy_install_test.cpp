// The enemy library's one installation: the enemy decision slot is filled,
// so the battle's start no longer names it among
// the empty slots.

#include <gtest/gtest.h>

#include <string>

#include "battle/rules/logic/ai/battle_rules_logic_ai_install.h"
#include "battle/rules/logic/ai/enemy/battle_rules_logic_ai_enemy_install.h"
#include "battle/state/data/hooks.h"
#include "support/log_capture.h"

namespace battle_ai_enemy_install {

TEST(EnemyInstall, FillsTheEnemyDecisionSoTheStartNoLongerNamesIt) {
    tavrin::battle::battle_hooks_t hooks;
    tavrin::battle::logic::install_ai_hooks(hooks);
    {
        testing_support::log_capture log;
        tavrin::battle::log_empty_hooks(hooks);
        EXPECT_TRUE(log.has("think_enemy")) << log.text();
    }
    tavrin::battle::logic::install_enemy_hooks(hooks);
    EXPECT_TRUE(static_cast<bool>(hooks.think_enemy));
    testing_support::log_capture log;
    tavrin::battle::log_empty_hooks(hooks);
    EXPECT_FALSE(log.has("think_enemy")) << log.text();
    // The other classes' routines are not this library's.
    EXPECT_TRUE(log.has("think_valet")) << log.text();
}

}  // namespace battle_ai_enemy_install
