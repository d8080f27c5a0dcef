// The one file of the item-changing actions that touches the battle's root.

#include "battle/rules/logic/action/item_changes/battle_rules_logic_action_item_changes_install.h"

#include "battle/rules/logic/action/item_changes/appraise.h"
#include "battle/rules/logic/action/item_changes/bag_changes.h"
#include "battle/rules/logic/action/item_changes/oust.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

// Adds a single builder that offers a request to five action classes, each paired with its effect
// kind. The lambda captures nothing, so it keeps no reference to this call's locals; a second call
// would add a second builder.
void install_item_changes_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<refine_t>(request, 14);
        build_kind_as<append_t>(request, 15);
        build_kind_as<oust_t>(request, 23);
        build_kind_as<appraise_t>(request, 36);
        build_kind_as<sweets_t>(request, 78);
    });
}

}  // namespace tavrin::battle::logic
