// The one file of the rules' assembly: the action families' builders and
// every rules library's and the acting layer's fills of the battle's hook
// slots.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/presentation/emit/kind1014_presence.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/assembly/rules_assembly.h"
#include "battle/rules/logic/action/arrivals/arrival_actions.h"
#include "battle/rules/logic/action/calls/call_actions.h"
#include "battle/rules/logic/action/conditions/battle_rules_logic_action_conditions_install.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/field_states/battle_rules_logic_action_field_states_install.h"
#include "battle/rules/logic/action/forget_reserve/battle_rules_logic_action_forget_reserve_install.h"
#include "battle/rules/logic/action/item_changes/battle_rules_logic_action_item_changes_install.h"
#include "battle/rules/logic/action/item_loss/battle_rules_logic_action_item_loss_install.h"
#include "battle/rules/logic/action/knockback/battle_rules_logic_action_knockback_install.h"
#include "battle/rules/logic/action/movement/battle_rules_logic_action_movement_install.h"
#include "battle/rules/logic/action/phase/hit_reactions.h"
#include "battle/rules/logic/action/relocate/battle_rules_logic_action_relocate_install.h"
#include "battle/rules/logic/action/traps_zones/battle_rules_logic_action_traps_zones_install.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/logic/action/vitals/battle_rules_logic_action_vitals_install.h"
#include "battle/rules/logic/action/warp_capture/battle_rules_logic_action_warp_capture_install.h"
#include "battle/rules/logic/ai/battle_rules_logic_ai_install.h"
#include "battle/rules/logic/ai/enemy/battle_rules_logic_ai_enemy_install.h"
#include "battle/rules/logic/ai/valet/battle_rules_logic_ai_valet_install.h"
#include "battle/rules/logic/step/battle_rules_logic_step_install.h"
#include "battle/rules/logic/step/routines/battle_rules_logic_step_routines_install.h"
#include "battle/rules/logic/turn_end/battle_rules_logic_turn_end_install.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/shared/actor_shape.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {

void install_action_families(root_t& root) {
    root.action_builders.Clear();
    // Each rule family's library adds its builder here, one line each.
    logic::install_arrival_actions(root);
    logic::install_condition_actions(root);
    logic::install_vitals_actions(root);
    logic::install_field_state_actions(root);
    logic::install_forget_reserve_actions(root);
    logic::install_call_actions(root);
    logic::install_warp_capture_actions(root);
    logic::install_knockback_actions(root);
    logic::install_traps_zones_actions(root);
    logic::install_movement_actions(root);
    logic::install_item_loss_actions(root);
    logic::install_item_changes_actions(root);
}

void install_rules_hooks(battle_hooks_t& hooks) {
    // The party's settling grants its conditions through the condition
    // grant.
    hooks.apply_condition.Set(&logic::apply_condition);
    // The passive-skill trial of the rules that ask it through the hooks:
    // the skill offered is both its id and its grant.
    hooks.try_passive_skills.Set(
        [](unit::unit_t& unit, std::int32_t kind,
           const std::function<bool(std::int32_t, const info::passiveinf_t&, std::int32_t)>&
               visitor) {
            return unit.system != nullptr &&
                   logic::try_passive_skills(
                       *unit.system, unit, kind,
                       [&visitor](gameid::RACE_ID, const info::passiveinf_t& row,
                                  const info::skillinf_t& skill,
                                  std::size_t) { return visitor(skill.id(), row, skill.id()); });
        });
    // The group death of a fallen counting unit is the defeat sweep's order
    // form.
    hooks.sweep_enemies_orders.Set(
        [](act::order_list_t& orders, unit::unit_t& unit, double delay, unit::unit_t*) {
            if (unit.system != nullptr) {
                logic::sweep_enemies_orders(*unit.system, orders, &unit, delay);
            }
        });
    // An entering actor shows the terrain aura of a unit on kind-1014
    // terrain.
    hooks.has_presence_1014.Set(&logic::has_kind1014_presence);
    // A switched-in player's condition display: the effect-result report of
    // its groups' change, performed on the presentation when the placement's
    // chain reaches the step (nothing to perform: no step).
    hooks.report_effect_orders.Set(
        [](unit::unit_t& unit, const std::vector<std::int32_t>& before,
           const std::vector<std::int32_t>& after) -> std::function<void()> {
            auto orders = std::make_shared<act::order_list_t>();
            act::report_effect_orders(*orders, unit, before, after, {}, nullptr, 0, 0);
            Interface::interface_t* const facade =
                unit.system != nullptr ? unit.system->interface_view : nullptr;
            if (orders->empty() || facade == nullptr) {
                return {};
            }
            return [orders, facade] { act::perform_orders(*facade, *orders); };
        });
    // A companion in a party unit's way blocks it unless it may move of its
    // own accord: the movement eligibility (no flagged record, no inaction
    // reason, no kind-25 movement seal, no hug).
    hooks.may_move.Set(&logic::can_move);
    // The decisions' entry and the player's perception passes.
    logic::install_ai_hooks(hooks);
    // The companion and bogey decisions.
    logic::install_valet_hooks(hooks);
    // The enemies' decision.
    logic::install_enemy_hooks(hooks);
    // The step routines of moved units and the player's view scope.
    logic::install_step_hooks(hooks);
    // The companions', enemies' and player's turn ends.
    logic::install_turn_end_hooks(hooks);
    // The DP changes, level-up presentation, disguise and growth.
    logic::install_vitals_hooks(hooks);
    logic::install_step_routine_hooks(hooks);
    // Fired reservations, releases, DP departures and companion commands.
    logic::install_relocation_hooks(hooks);
    // The reservations and the hug group's report passes.
    logic::install_warp_capture_hooks(hooks);
    // The attack's counter conditions.
    logic::install_condition_hooks(hooks);
    // The darkness check's orders and the detected kinds' names.
    logic::install_field_state_hooks(hooks);
    // The defeats' reward rolls and the turn end's traps.
    install_reward_hooks(hooks);
}

}  // namespace tavrin::battle
