/*
 * Registers one builder callback with the root; it offers each build record to the four arrival
 * classes in turn, each under its own effect kind.
 */
#include "battle/rules/logic/action/arrivals/arrival_actions.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_arrival_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& r) {
        build_kind_as<summon_t>(r, 12);
        build_kind_as<repos_valet_t>(r, 55);
        build_kind_as<r_summon_t>(r, 71);
        build_kind_as<s_summon_t>(r, 75);
    });
}

}  // namespace tavrin::battle::logic
