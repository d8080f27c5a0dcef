// The one file of the call family that touches the battle's root.

#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_call_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<call_t>(request, 13);
        build_kind_as<e_summon_t>(request, 41);
        build_kind_as<take_bomb_t>(request, 45);
        build_kind_as<y_summon_t>(request, 73);
        build_kind_as<z_summon_t>(request, 77);
        build_kind_as<scatter_foot_t>(request, 93);
    });
}

}  // namespace tavrin::battle::logic
