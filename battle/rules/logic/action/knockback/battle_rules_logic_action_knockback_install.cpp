// The one file of the knock-back that touches the battle's root.

#include "battle/rules/logic/action/knockback/battle_rules_logic_action_knockback_install.h"

#include "battle/rules/logic/action/knockback/knockback.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_knockback_actions(root_t& root) {
    root.action_builders.Add(
        [](action_build_t& request) { build_kind_as<knockback_t>(request, 21); });
}

}  // namespace tavrin::battle::logic
