/*
 * Connects the floor-state actions to the battle. One builder added to the root matches a request
 * against the kinds listed in it, and the hook slots offer the darkness display and the detection
 * names to callers that hold only the hooks.
 */
#include "battle/rules/logic/action/field_states/battle_rules_logic_action_field_states_install.h"

#include <optional>
#include <string>

#include "battle/rules/logic/action/field_states/darkness.h"
#include "battle/rules/logic/action/field_states/detection.h"
#include "battle/rules/logic/action/field_states/field_state_actions.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_field_state_actions(root_t& root) {
    // Each line ties one action type to its kind number, so a new floor-state kind needs a line
    // here before this builder can make it.
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<detector_t>(request, 16);
        build_kind_as<retreat_t>(request, 17);
        build_kind_as<alert_t>(request, 31);
        build_kind_as<dealert_t>(request, 52);
        build_kind_as<loss_t>(request, 56);
        build_kind_as<jamming_t>(request, 67);
        build_kind_as<dark_kfh_t>(request, 72);
        build_kind_as<the_world_t>(request, 76);
        build_kind_as<anacoustic_t>(request, 81);
        build_kind_as<deanacoustic_t>(request, 82);
    });
}

void install_field_state_hooks(battle_hooks_t& hooks) {
    hooks.push_show_dark.Set(
        [](state_t& system, act::order_list_t& orders, std::int32_t key, bool chain_all) {
            push_show_dark_keyed(system, orders, key, chain_all);
        });
    hooks.push_show_dark_so.Set(&push_show_dark_so);
    hooks.detected_kinds_text.Set([](state_t&, std::uint32_t ended) {
        // The slot returns a plain string, so a missing text becomes an empty one and callers must
        // test for emptiness.
        return detected_kinds_text(ended).value_or(std::u16string());
    });
}

}  // namespace tavrin::battle::logic
