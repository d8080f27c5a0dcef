// The one file of the vital rules that touches the battle's root.

#include "battle/rules/logic/action/vitals/battle_rules_logic_action_vitals_install.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/vitals/disguise_growth.h"
#include "battle/rules/logic/action/vitals/dp_changes.h"
#include "battle/rules/logic/action/vitals/level_actions.h"
#include "battle/rules/logic/action/vitals/levelup.h"
#include "battle/rules/logic/action/vitals/vital_actions.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/level_exp.h"

namespace tavrin::battle::logic {

// One callable serves all the kinds below: a request is passed to the lines in turn, each naming
// an action class and its kind number. A new class therefore needs a line here with its own
// number.
void install_vitals_actions(root_t& root) {
    root.action_builders.Add([](action_build_t& request) {
        build_kind_as<repair_t>(request, 3);
        build_kind_as<level_t>(request, 8);
        build_kind_as<curse_t>(request, 9);
        build_kind_as<down_mtg_t>(request, 26);
        build_kind_as<add_tp_t>(request, 58);
        build_kind_as<decurse_t>(request, 79);
        build_kind_as<append_vital_t>(request, 80);
        build_kind_as<reset_hunger_t>(request, 83);
        build_kind_as<handover_t>(request, 84);
        build_kind_as<ensuite_t>(request, 86);
    });
}

// Functions whose parameters already fit a slot are set directly; the lambdas adapt the others by
// dropping, reordering or looking up arguments.
void install_vitals_hooks(battle_hooks_t& hooks) {
    hooks.dp_orders.Set(
        [](state_t& system, act::order_list_t& orders, std::int32_t amount, std::int32_t context) {
            // This slot is given no player, so the battle's current one is looked up; without one
            // no orders are emitted.
            const std::shared_ptr<tavrin::battle::unit::player_unit_t> player = system.get_player();
            if (player == nullptr) {
                return;
            }
            // The list lives on this stack frame and is passed by address, so it holds for the
            // call alone. A context of 12 passes {12}; a context of 0 passes null instead of {0}.
            const std::vector<gameid::UNIT_ID> keys{static_cast<gameid::UNIT_ID>(context)};
            emit_dp_orders(orders, *player, amount, context != 0 ? &keys : nullptr);
        });
    hooks.dp_suborder.Set(&emit_dp_suborders);
    hooks.levelup_orders.Set([](act::order_list_t& orders, const tavrin::battle::unit::unit_t& unit,
                                const tavrin::battle::unit::unit_t& defeated,
                                const info::level_result_t& result, std::int32_t old_level, bool) {
        emit_levelup_orders(orders, unit, result, &defeated, {}, old_level);
    });
    // The slot gives old_level before first, while emit_levelup_suborders takes first before
    // old_level. Bool and integer convert silently, so swapping them would still compile.
    hooks.levelup_suborder.Set(
        [](act::action_t& act, const tavrin::battle::unit::unit_t& unit,
           const tavrin::battle::unit::unit_t&, const info::level_result_t& result,
           std::int32_t old_level, bool first,
           bool) { emit_levelup_suborders(act, unit, result, {}, first, old_level); });
    hooks.try_disguise.Set(&try_disguise);
    hooks.enemy_growth.Set(&enemy_growth);
    // Returns whether the DP changed. On false, both the orders and the caller's leaving list are
    // untouched.
    hooks.dp_decay.Set([](tavrin::battle::unit::player_unit_t& player, act::order_list_t& orders,
                          std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>>& leaving) {
        if (player.system == nullptr) {
            return false;
        }
        dp_decay_t result = decay_dp(*player.system, player);
        if (!result.changed) {
            return false;
        }
        emit_change_dp(orders, player, result.dp, nullptr);
        // Replaces whatever the caller's list held; the order above needs just result.dp, so the
        // list can be moved out here.
        leaving = std::move(result.leaving);
        return true;
    });
    // Unlike dp_orders, the player comes from the caller and the amount from turn_dp_amount; the
    // unit argument is ignored.
    hooks.emit_dp_orders.Set([](tavrin::battle::unit::player_unit_t& player,
                                act::order_list_t& orders, tavrin::battle::unit::unit_t*) {
        if (player.system != nullptr) {
            emit_dp_orders(orders, player, turn_dp_amount(*player.system), nullptr);
        }
    });
}

}  // namespace tavrin::battle::logic
