/*
 * Adds one callback to the root's action builders, which offers each build request to a fixed list
 * of pairs of action type and kind number.
 */
#include "battle/rules/logic/action/forget_reserve/battle_rules_logic_action_forget_reserve_install.h"

#include "battle/rules/logic/action/forget_reserve/forgetting.h"
#include "battle/rules/logic/action/forget_reserve/plain_actions.h"
#include "battle/rules/logic/action/forget_reserve/reserve_actions.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_forget_reserve_actions(root_t& root) {
    // The callback captures nothing and works only on the request it is given. Kinds 87, 88 and 89
    // share one template, told apart by its argument 1, 2 or 3.
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<rev_log_t>(request, 25);
        build_kind_as<forget_map_t>(request, 27);
        build_kind_as<forget_item_t>(request, 29);
        build_kind_as<hit_t>(request, 30);
        build_kind_as<req_step_t>(request, 38);
        build_kind_as<absorb_t>(request, 42);
        build_kind_as<message_t>(request, 69);
        build_kind_as<reserve_t<1>>(request, 87);
        build_kind_as<reserve_t<2>>(request, 88);
        build_kind_as<reserve_t<3>>(request, 89);
        build_kind_as<nothing_t>(request, 91);
    });
}

}  // namespace tavrin::battle::logic
