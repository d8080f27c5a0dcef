// The one file of the battle's assembly: every rules and acting library's
// fills of the battle's hook slots and action builders, and the program's
// installation of them on its root.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/hook_tables.h"
#include "battle/assembly/battle_assembly.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/presentation/emit/kind1014_presence.h"
#include "battle/presentation/interface/effect/battle_presentation_interface_effect_install.h"
#include "battle/presentation/interface/effect/unit_door.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/perform/battle_presentation_perform_install.h"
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
#include "battle/state/system.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {
namespace {

// The battle whose presentation state is `state`: only a battle system's
// own facade has one.
system_t* battle_of(Interface::implement_t& state) {
    auto* system = dynamic_cast<system_t*>(state.core());
    if (system == nullptr || system->interface_view == nullptr ||
        system->interface_view->state() != &state) {
        return nullptr;
    }
    return system;
}

}  // namespace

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

void install_battle_rules(battle_hooks_t& hooks) {
    // The acting layer's entering actors are made from the system's own
    // actor record.
    hooks.unit_actor_init.Set(
        [](state_t& battle, unit::unit_t& unit) -> std::shared_ptr<Interface::unit_actor_init_t> {
            system_t* system = battle.mode();
            return system != nullptr ? system->make_unit_actor_init(unit) : nullptr;
        });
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
    // The action performer presents every act.
    act::install_perform_hooks(hooks);
    // The attack's counter conditions.
    logic::install_condition_hooks(hooks);
    // The darkness check's orders and the detected kinds' names.
    logic::install_field_state_hooks(hooks);
    // The defeats' reward rolls and the turn end's traps.
    install_reward_hooks(hooks);
}

void install_effect_units(Interface::effect_units_t& units) {
    units.probe_unit.Set([](Interface::implement_t& state,
                            Interface::unit_t key) -> std::optional<Interface::unit_probe_t> {
        system_t* system = battle_of(state);
        if (system == nullptr) {
            return std::nullopt;
        }
        const auto found = system->units.find(key);
        if (found == system->units.end() || found->second == nullptr) {
            return std::nullopt;
        }
        const unit::unit_t& unit = *found->second;
        return Interface::unit_probe_t{logic::actor_table_id(unit.record), unit.side.word()};
    });
    units.player_kind.Set([](Interface::implement_t& state) -> std::int32_t {
        system_t* system = battle_of(state);
        if (system == nullptr) {
            return 0;
        }
        const std::shared_ptr<unit::player_unit_t> player = system->get_player();
        return player != nullptr && player->record != nullptr ? player->record->id() : 0;
    });
}

void install_battle_program() {
    root_t& root = program_root();
    install_action_families(root);
    install_battle_rules(root.hooks);
    // The effects read the battle's units through their door.
    install_effect_units(Interface::program_effect_units());
    // The save writer's port onto the battle's own document.
    install_battle_save();
    // The slots are checked with the ports.
    AddHookTable([&hooks = root.hooks](const std::function<void(const HookSlotView&)>& visit) {
        for_each_slot(hooks, [&visit](const auto& slot) {
            visit({slot.Name(), slot.Filler(), static_cast<bool>(slot)});
        });
    });
}

}  // namespace tavrin::battle
