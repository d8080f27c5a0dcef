// The one file of the moving actions that touches the battle's root.

#include "battle/rules/logic/action/movement/battle_rules_logic_action_movement_install.h"

#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/movement/combine.h"
#include "battle/rules/logic/action/movement/dash_walk.h"
#include "battle/rules/logic/action/movement/swap.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_movement_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<dash_t>(request, 20);
        build_kind_as<combine_t>(request, 22);
        build_kind_as<swap_t>(request, 49);
        build_kind_as<walk_t>(request, 51);
    });
}

}  // namespace tavrin::battle::logic
