/*
 * Connects the condition family to the battle: one builder in the root's list makes the action
 * objects, and three hook slots receive functions. Two hooks pass a defeat's conditions on to the
 * presentation emitters, and the third runs a complete condition_t for a counter. The functions
 * capture nothing, so they depend on their arguments alone.
 */
#include "battle/rules/logic/action/conditions/battle_rules_logic_action_conditions_install.h"

#include <functional>
#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/emit/condition_presentation.h"
#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/logic/action/conditions/derived_conditions.h"
#include "battle/rules/logic/action/conditions/refresh.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"

namespace tavrin::battle::logic {

void install_condition_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& r) {
        // The same request is offered to eight kinds in turn.
        build_kind_as<condition_t>(r, 4);
        build_kind_as<refresh_t>(r, 5);
        build_kind_as<balloon_t>(r, 6);
        build_kind_as<inflict_t>(r, 28);
        build_kind_as<greed_t>(r, 47);
        build_kind_as<copy_conditions_t>(r, 61);
        build_kind_as<bad_condition_t>(r, implicit_bad_condition_kind);
        build_kind_as<hug_condition_t>(r, implicit_hug_condition_kind);
    });
}

void install_condition_hooks(battle_hooks_t& hooks) {
    // The defeat bundles' condition handovers (death passives).
    hooks.condition_handover_orders.Set(
        [](act::order_list_t& orders, const unit::unit_t&, const unit::unit_t& unit,
           std::vector<const info::conditioninf_t*>& rows, const std::vector<std::int32_t>&,
           const std::vector<std::int32_t>&) { emit_condition_orders(orders, unit, rows); });
    hooks.condition_handover_suborders.Set(
        [](act::action_t& act, const unit::unit_t&, const unit::unit_t& unit,
           std::vector<const info::conditioninf_t*>& rows, const std::vector<std::int32_t>&,
           const std::vector<std::int32_t>&) { emit_condition_suborders(act, unit, rows); });
    // The counter's condition: a fresh use context of the row with the
    // defender as the action's user, applied to the attacker through the
    // act's user snapshot.
    hooks.counter_condition.Set([](act::action_t& act, const info::skillinf_t& row,
                                   unit::unit_t& defender, unit::unit_t& user,
                                   std::function<void()> line) {
        // shared_from_this requires that a shared_ptr already owns both units.
        target_t defender_record(
            std::static_pointer_cast<unit::unit_t>(defender.shared_from_this()));
        target_t user_record(std::static_pointer_cast<unit::unit_t>(user.shared_from_this()));
        // Context, targets and action live for this call only, so each counter is decided afresh
        // and no remembered answer carries over.
        use_context_t use(row, 0, std::weak_ptr<unit::object_t>{}, false);
        identified_set_t identified;
        condition_t action(act, defender_record, identified, use, row, nullptr);
        // apply changes hit only when it is 0, so this 2 stays as it is. Passing true for allowed
        // takes the place of the hit test in compute, and act.user serves as the snapshot because
        // the attacker is the one receiving.
        std::int32_t hit = 2;
        action.apply(act.user, hit, user_record, true, &line);
    });
}

}  // namespace tavrin::battle::logic
