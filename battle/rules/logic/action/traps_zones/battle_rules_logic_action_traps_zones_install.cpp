// The one file of the trap and zone actions that touches the battle's root.

#include "battle/rules/logic/action/traps_zones/battle_rules_logic_action_traps_zones_install.h"

#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/traps_zones/trap_zone_actions.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_traps_zones_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<add_zone_t>(request, 35);
        build_kind_as<add_trap_t>(request, 59);
        build_kind_as<add_trap_fr_t>(request, 63);
        build_kind_as<add_trap_ex_t>(request, 66);
        build_kind_as<add_trap_eff_t>(request, 90);
    });
}

}  // namespace tavrin::battle::logic
