/*
 * Fills the hook slots of a battle root with small callbacks and keeps a text log of the calls
 * that battle code makes through them. Most callbacks append one line to hook_calls, the slot's
 * name and chosen arguments, then return a neutral answer such as false, 0 or an empty pointer; a
 * few answer from fields a test can set. Construction installs only the actions, and fill_hooks
 * then fills the slots group by group. The recorders share one list, so it keeps the order of
 * calls across slots. The callbacks hold the recorder's address, so it must stay alive and in
 * place while they can run.
 */
#include "tools/battle_kit/state/hook_recorder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/assembly/rules_assembly.h"
#include "battle/rules/logic/ai/think.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/reserve.h"
#include "tools/battle_kit/state/visibility_hooks.h"

namespace battle_kit {

namespace {

// Every unit and floor object of the battle, as a perception that misses
// nothing.
void perceive_everything(tavrin::battle::state_t& system, std::set<std::int32_t>& out) {
    // The ids are added to what `out` already holds; nothing is cleared first, and the set drops
    // an id it meets twice. The map's keys serve as unit ids, converted to the set's signed type.
    for (const auto& entry : system.units) {
        out.insert(static_cast<std::int32_t>(entry.first));
    }
    // A state may have no floor object list, and then the units alone are reported. Object serials
    // go into the same set as unit ids, so equal numbers would merge into one entry.
    if (system.lowers != nullptr) {
        for (const auto& entry : system.lowers->entries()) {
            out.insert(static_cast<std::int32_t>(entry.object->serial));
        }
    }
}

// "[a,b,c]" of ids in decimal.
std::string id_list_text(const std::vector<std::int32_t>& ids) {
    // The ids 3 and 7 become "[3,7]" and an empty list becomes "[]", so a list with nothing in it
    // still leaves a visible field in a recorded line.
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The comma goes before each id but the first, which leaves none at the end. It can be
        // joined with + because std::to_string makes the right side a std::string.
        out += (i == 0 ? "" : ",") + std::to_string(ids[i]);
    }
    return out + "]";
}

}  // namespace

// The hook slots are not filled here. A test that needs them calls fill_hooks before battle code
// reaches a slot.
hook_recorder_t::hook_recorder_t() {
    // The actions of the kit's battles are the program's.
    tavrin::battle::install_action_families(root);
}

hook_recorder_t::~hook_recorder_t() = default;

// Fills the set of hooks it is given instead of reaching for root.hooks; fill_hooks passes root's.
// The callback uses nothing of the recorder and leaves no line in hook_calls, so an actor request
// shows only through the empty pointer it returns.
void hook_recorder_t::fill_mode_hooks(tavrin::battle::battle_hooks_t& hooks) {
    // A state without a mode makes no actors.
    hooks.unit_actor_init.Set([](tavrin::battle::state_t&, tavrin::battle::unit::unit_t&) {
        return std::shared_ptr<tavrin::Interface::unit_actor_init_t>();
    });
}

// Slots are set here without a Clear first, unlike in fill_decision_hooks, which can run again
// later to change the think slots. In the recorded lines a bool is written as 1 or 0, except in
// decide_visibility, and arguments that a line does not mention, such as the order lists, are left
// unchanged.
void hook_recorder_t::fill_hooks() {
    auto& hooks = root.hooks;
    hooks.save_follow_up.Set([this] { hook_calls.push_back("save_follow_up"); });
    hooks.floor_start.Set([this](tavrin::battle::state_t&, std::int32_t cell) {
        hook_calls.push_back("floor_start " + std::to_string(cell));
    });
    hooks.hide_operation_guide.Set([this] { hook_calls.push_back("hide_operation_guide"); });
    hooks.backup_resources.Set(
        [this](tavrin::battle::state_t&) { hook_calls.push_back("backup_resources"); });
    // These hooks get the address of the same hook_calls, so a line they add falls in call order
    // among the lines recorded here.
    fill_visibility_hooks(hooks, &hook_calls);
    // Every unit is perceived; no unit has a kind-1014 presence.
    hooks.perceive_in_room.Set(
        [](tavrin::battle::state_t& system, tavrin::battle::unit::player_unit_t&, std::int32_t,
           std::set<std::int32_t>& out) { perceive_everything(system, out); });
    // This gives the same answer as for a room, so the player's position and anything that would
    // block the view make no difference. Neither perception slot leaves a line in hook_calls.
    hooks.perceive_in_sight.Set(
        [](tavrin::battle::state_t& system, tavrin::battle::unit::player_unit_t&,
           std::set<std::int32_t>& out) { perceive_everything(system, out); });
    hooks.has_presence_1014.Set([](tavrin::battle::unit::unit_t&) { return false; });
    hooks.register_player_controller.Set([this](tavrin::battle::unit::player_unit_t&) {
        hook_calls.push_back("register_player_controller");
    });
    hooks.perform_action.Set(
        [this](tavrin::battle::act::action_t& action, tavrin::battle::act::stage_t&) {
            hook_calls.push_back("perform_action " + std::to_string(action.serial));
        });
    // Every unit may move unless the test names it in `unable_to_move`.
    hooks.may_move.Set([this](tavrin::battle::unit::unit_t& unit) {
        // The question is recorded before it is answered, so a refused unit leaves a line too. The
        // set is looked up on each call, not when the slot is filled, so a test can change
        // unable_to_move in the middle of a battle.
        hook_calls.push_back("may_move " + std::to_string(unit.serial));
        return !unable_to_move.contains(static_cast<std::int32_t>(unit.serial));
    });
    // The stage's load and the entering actors' record: the mode's, or
    // none on a state alone.
    fill_mode_hooks(hooks);
    hooks.sight_update_orders.Set([this](tavrin::battle::unit::player_unit_t& player,
                                         tavrin::battle::act::order_list_t&, std::int32_t from,
                                         std::int32_t to, std::int32_t mode, bool flag) {
        // For player 5 going from 12 to 13 with mode 0 and the flag set, the line is
        // "sight_update_orders 5 12 13 0 1".
        hook_calls.push_back("sight_update_orders " + std::to_string(player.serial) + " " +
                             std::to_string(from) + " " + std::to_string(to) + " " +
                             std::to_string(mode) + " " + (flag ? "1" : "0"));
    });
    hooks.partner_position_update.Set([this](tavrin::battle::unit::npc_unit_t& partner,
                                             tavrin::battle::act::order_list_t&, std::int32_t cell,
                                             bool flag) {
        hook_calls.push_back("partner_position_update " + std::to_string(partner.serial) + " " +
                             std::to_string(cell) + " " + (flag ? "1" : "0"));
    });
    // This slot and enemy_release both answer false and add nothing to the order list, so the only
    // trace of a release request is its line in hook_calls.
    hooks.valet_release.Set([this](tavrin::battle::unit::valet_unit_t& unit,
                                   tavrin::battle::act::order_list_t&,
                                   tavrin::battle::unit::unit_t*) {
        hook_calls.push_back("valet_release " + std::to_string(unit.serial));
        return false;
    });
    hooks.enemy_release.Set([this](tavrin::battle::unit::enemy_unit_t& unit,
                                   tavrin::battle::act::order_list_t&,
                                   tavrin::battle::unit::unit_t*) {
        hook_calls.push_back("enemy_release " + std::to_string(unit.serial));
        return false;
    });
    // The logic actions' seams: the trial offers nothing, the group passes
    // record their unit.
    hooks.try_passive_skills.Set(
        [this](tavrin::battle::unit::unit_t& unit, std::int32_t kind, const auto&) {
            // The third argument is taken by a generic reference and ignored, so the line tells
            // which unit and kind were tried but not what else the trial was given.
            hook_calls.push_back("try_passive_skills " + std::to_string(unit.serial) + " " +
                                 std::to_string(kind));
            return false;
        });
    hooks.passive_group_24000007_orders.Set(
        [this](tavrin::battle::unit::unit_t& unit, tavrin::battle::act::order_list_t&) {
            hook_calls.push_back("passive_group_24000007_orders " + std::to_string(unit.serial));
        });
    hooks.passive_group_24000007_suborders.Set(
        [this](tavrin::battle::unit::unit_t& unit, tavrin::battle::act::action_t&) {
            hook_calls.push_back("passive_group_24000007_suborders " + std::to_string(unit.serial));
        });
    // The listeners know no skill and forbid no DP use.
    hooks.query_listeners_use.Set(
        [](tavrin::battle::state_t&, const tavrin::info::skillinf_t&, bool&, bool&) {});
    // Neither listener query is recorded. The one above also leaves its two bool references as
    // they came, so the caller reads back the values it put in; this one answers false whatever
    // number it is given.
    hooks.query_listeners_dp.Set([](tavrin::battle::state_t&, float) { return false; });
    // Reservations: recorded as "process_reservations all|K1,K2 act|orders".
    hooks.process_reservations.Set(
        [this](tavrin::battle::state_t&, const std::vector<std::uint32_t>* keys,
               tavrin::battle::act::action_t* act, tavrin::battle::act::order_list_t*) {
            // Keys 4 and 9 with an action give "process_reservations 4,9 act". A null key list
            // reads "all", while an empty one leaves the field blank, with two spaces before the
            // last word, so the two cases can be told apart.
            std::string line = "process_reservations ";
            if (keys == nullptr) {
                line += "all";
            } else {
                for (std::size_t i = 0; i < keys->size(); ++i) {
                    line += (i ? "," : "") + std::to_string((*keys)[i]);
                }
            }
            // The ending depends on the action alone. A call with both an action and an order list
            // ends in "act", and a call with neither still ends in "orders".
            hook_calls.push_back(line + (act != nullptr ? " act" : " orders"));
        });
    // A counter skill's condition row is recorded, not applied.
    hooks.counter_condition.Set([this](tavrin::battle::act::action_t&,
                                       const tavrin::info::skillinf_t& row,
                                       tavrin::battle::unit::unit_t& defender,
                                       tavrin::battle::unit::unit_t& user, std::function<void()>) {
        // The line gives the row's id, then the defender, then the user. The callback passed as
        // the last argument is dropped without being run, so nothing the caller put in it takes
        // place.
        hook_calls.push_back("counter_condition " + std::to_string(row.id()) + " " +
                             std::to_string(defender.serial) + " " + std::to_string(user.serial));
    });
    // The act's watchers are recorded: "broadcast_to_units SERIAL".
    hooks.broadcast_to_units.Set([this](tavrin::battle::state_t&,
                                        tavrin::battle::unit::unit_t& user,
                                        tavrin::battle::act::action_t&) {
        hook_calls.push_back("broadcast_to_units " + std::to_string(user.serial));
    });
    // The groups fill separate slots with one overlap: fill_turn_hooks sets think, and
    // fill_decision_hooks can replace it. The turn group therefore comes first. With false, as
    // here, the recording think stays in place.
    fill_defeat_hooks();
    fill_party_hooks();
    fill_turn_hooks();
    fill_decision_hooks(false);
    // The step routines' slots: "danger_sense SERIAL A B", "player_placed
    // SERIAL".
    hooks.danger_sense.Set([this](tavrin::battle::state_t&,
                                  tavrin::battle::unit::player_unit_t& player, bool a, bool b,
                                  tavrin::battle::act::order_list_t&) {
        hook_calls.push_back("danger_sense " + std::to_string(player.serial) + " " +
                             (a ? "1" : "0") + " " + (b ? "1" : "0"));
    });
    hooks.player_placed.Set([this](tavrin::battle::unit::player_unit_t& player) {
        hook_calls.push_back("player_placed " + std::to_string(player.serial));
    });
    // The turn end's slots, each recorded with the unit or value it is
    // given and the empty answer: no names, no disguise, the DP unchanged,
    // no trap placement handle.
    hooks.detected_kinds_text.Set([this](tavrin::battle::state_t&, std::uint32_t ended) {
        hook_calls.push_back("detected_kinds_text " + std::to_string(ended));
        return std::u16string();
    });
    hooks.try_disguise.Set([this](tavrin::battle::unit::unit_t& unit,
                                  tavrin::battle::act::order_list_t&,
                                  tavrin::battle::unit::unit_t*) {
        hook_calls.push_back("try_disguise " + std::to_string(unit.serial));
        return false;
    });
    hooks.enemy_growth.Set([this](tavrin::battle::unit::unit_t& unit,
                                  tavrin::battle::act::order_list_t&,
                                  tavrin::battle::unit::unit_t*) {
        hook_calls.push_back("enemy_growth " + std::to_string(unit.serial));
    });
    hooks.dp_decay.Set([this](tavrin::battle::unit::player_unit_t& player,
                              tavrin::battle::act::order_list_t&,
                              std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>>&) {
        // The unit list comes by a changeable reference but nothing is added to it or removed, so
        // the caller goes on with the list it passed in.
        hook_calls.push_back("dp_decay " + std::to_string(player.serial));
        return false;
    });
    hooks.emit_dp_orders.Set([this](tavrin::battle::unit::player_unit_t& player,
                                    tavrin::battle::act::order_list_t&,
                                    tavrin::battle::unit::unit_t*) {
        hook_calls.push_back("emit_dp_orders " + std::to_string(player.serial));
    });
    hooks.remove_valets_orders.Set(
        [this](tavrin::battle::act::order_list_t&,
               const std::vector<std::shared_ptr<tavrin::battle::unit::unit_t>>& units,
               tavrin::battle::unit::unit_t*) {
            // Only the number of units is recorded, so two calls with different units but the same
            // count leave equal lines.
            hook_calls.push_back("remove_valets_orders " + std::to_string(units.size()));
        });
    hooks.place_turn_traps.Set([this](tavrin::battle::state_t&, std::int32_t count) {
        hook_calls.push_back("place_turn_traps " + std::to_string(count));
        return std::shared_ptr<void>();
    });
    hooks.follow_up_hp_change.Set(
        [this](tavrin::battle::act::order_list_t&, tavrin::battle::unit::unit_t& unit,
               tavrin::battle::logic::hp_change_t&, tavrin::battle::unit::unit_t*) {
            // Neither this follow-up nor the defeat one touches the hp_change_t it is given,
            // although both could, so the caller's values stand after the call.
            hook_calls.push_back("follow_up_hp_change " + std::to_string(unit.serial));
        });
    hooks.follow_up_defeat.Set(
        [this](tavrin::battle::act::order_list_t&, tavrin::battle::unit::unit_t& unit,
               tavrin::battle::logic::hp_change_t&, tavrin::battle::unit::unit_t*) {
            hook_calls.push_back("follow_up_defeat " + std::to_string(unit.serial));
        });
    hooks.decide_visibility.Set([this](tavrin::battle::unit::npc_unit_t& unit, bool force) {
        // The word appears only when the flag is set: "decide_visibility 7 force" against
        // "decide_visibility 7". An expected line that ends in 1 or 0, as with the other flags,
        // would not match.
        hook_calls.push_back("decide_visibility " + std::to_string(unit.serial) +
                             (force ? " force" : ""));
        return std::int32_t{0};
    });
}

void hook_recorder_t::fill_party_hooks() {
    auto& hooks = root.hooks;
    hooks.camp_running.Set([this] { return camp_running; });
    // Both camp answers follow the one camp_running flag, read at call time, so they agree as long
    // as it does not change between the calls. The pointer leads to an object the recorder keeps;
    // a caller must not free it or hold it longer than the recorder lives. Neither slot is
    // recorded.
    hooks.active_player_listeners.Set([this] { return camp_running ? &camp_listeners : nullptr; });
    hooks.report_effect_orders.Set([this](tavrin::battle::unit::unit_t& unit,
                                          const std::vector<std::int32_t>& before,
                                          const std::vector<std::int32_t>& after) {
        // Both lists are written in full, in the order given. Unit 3 going from ids 1 and 2 to
        // none gives "report_effect_orders 3 [1,2] []".
        hook_calls.push_back("report_effect_orders " + std::to_string(unit.serial) + " " +
                             id_list_text(before) + " " + id_list_text(after));
        // This is an empty function, which tests as false. Calling it would throw
        // std::bad_function_call, so the caller has to test it first.
        return std::function<void()>();
    });
    hooks.apply_condition.Set(
        [this](tavrin::battle::unit::unit_t& unit, std::int32_t condition, std::int32_t duration) {
            // The unit itself is not changed: the condition is only written down and the answer is
            // false. Unit 3, condition 20 and duration 5 give "apply_condition 3 20 5".
            hook_calls.push_back("apply_condition " + std::to_string(unit.serial) + " " +
                                 std::to_string(condition) + " " + std::to_string(duration));
            return false;
        });
    hooks.emit_orders.Set([this](tavrin::battle::unit::unit_t& unit) {
        hook_calls.push_back("emit_orders " + std::to_string(unit.serial));
    });
}

void hook_recorder_t::fill_defeat_hooks() {
    using tavrin::battle::act::action_t;
    using tavrin::battle::act::order_list_t;
    using tavrin::battle::unit::unit_t;
    auto& hooks = root.hooks;
    // Rewards: the test's answers (0: none), each call recorded.
    hooks.reward_id.Set([this](tavrin::battle::state_t&, std::int32_t id, bool special) {
        // The three reward answers are fields read on each call, so a test can change them between
        // calls. The arguments go into the line but do not affect the answer: reward_count returns
        // the same number whatever roll it is passed.
        hook_calls.push_back("reward_id " + std::to_string(id) + " " + (special ? "1" : "0"));
        return reward_id_answer;
    });
    hooks.reward_roll.Set([this](tavrin::battle::state_t&, bool special, std::int32_t mode) {
        // The flag comes first here, so it is wrapped in a std::string; joining two plain literals
        // with + would not compile. In the other lines a std::to_string result already stands to
        // the left of the flag.
        hook_calls.push_back("reward_roll " + std::string(special ? "1" : "0") + " " +
                             std::to_string(mode));
        return reward_roll_answer;
    });
    hooks.reward_count.Set([this](tavrin::battle::state_t&, std::int32_t roll) {
        hook_calls.push_back("reward_count " + std::to_string(roll));
        return reward_count_answer;
    });
    hooks.dp_orders.Set([this](tavrin::battle::state_t&, order_list_t&, std::int32_t amount,
                               std::int32_t value) {
        hook_calls.push_back("dp_orders " + std::to_string(amount) + " " + std::to_string(value));
    });
    hooks.dp_suborder.Set([this](tavrin::battle::state_t&, action_t&, std::int32_t amount) {
        hook_calls.push_back("dp_suborder " + std::to_string(amount));
    });
    hooks.levelup_orders.Set([this](order_list_t&, const unit_t& unit, const unit_t& defeated,
                                    const tavrin::info::level_result_t& result,
                                    std::int32_t old_level, bool first) {
        // The gaining unit comes first and the defeated one second, the reverse of the handover
        // lines below. Of the level result only its kind is recorded.
        hook_calls.push_back("levelup_orders " + std::to_string(unit.serial) + " " +
                             std::to_string(defeated.serial) + " " + std::to_string(result.kind) +
                             " " + std::to_string(old_level) + " " + (first ? "1" : "0"));
    });
    hooks.levelup_suborder.Set([this](action_t&, const unit_t& unit, const unit_t& defeated,
                                      const tavrin::info::level_result_t& result,
                                      std::int32_t old_level, bool first, bool flag) {
        // These are the same five values as in levelup_orders, followed by the extra flag, so a
        // line for the suborder has six values after its name.
        hook_calls.push_back("levelup_suborder " + std::to_string(unit.serial) + " " +
                             std::to_string(defeated.serial) + " " + std::to_string(result.kind) +
                             " " + std::to_string(old_level) + " " + (first ? "1" : "0") + " " +
                             (flag ? "1" : "0"));
    });
    hooks.condition_handover_orders.Set(
        [this](order_list_t&, const unit_t& defeated, const unit_t& unit,
               std::vector<const tavrin::info::conditioninf_t*>& rows,
               const std::vector<std::int32_t>& ids, const std::vector<std::int32_t>&) {
            // The defeated unit comes first, then the one that takes over, then the sizes of the
            // rows and of the first id list. The second id list is not recorded, and the rows are
            // left as they came although the slot could change them.
            hook_calls.push_back("condition_handover_orders " + std::to_string(defeated.serial) +
                                 " " + std::to_string(unit.serial) + " " +
                                 std::to_string(rows.size()) + " " + std::to_string(ids.size()));
        });
    hooks.condition_handover_suborders.Set(
        [this](action_t&, const unit_t& defeated, const unit_t& unit,
               std::vector<const tavrin::info::conditioninf_t*>& rows,
               const std::vector<std::int32_t>& ids, const std::vector<std::int32_t>&) {
            hook_calls.push_back("condition_handover_suborders " + std::to_string(defeated.serial) +
                                 " " + std::to_string(unit.serial) + " " +
                                 std::to_string(rows.size()) + " " + std::to_string(ids.size()));
        });
    hooks.push_show_dark.Set([this](tavrin::battle::state_t&, order_list_t&, std::int32_t value,
                                    bool flag) {
        hook_calls.push_back("push_show_dark " + std::to_string(value) + " " + (flag ? "1" : "0"));
    });
    hooks.push_show_dark_so.Set(
        [this](tavrin::battle::state_t&, action_t&) { hook_calls.push_back("push_show_dark_so"); });
    hooks.sweep_enemies_orders.Set([this](order_list_t&, unit_t& unit, double delay, unit_t*) {
        // The delay is a double, which std::to_string writes with six decimals: unit 4 with a
        // delay of 0.5 gives "sweep_enemies_orders 4 0.500000". Expected lines have to carry the
        // full six.
        hook_calls.push_back("sweep_enemies_orders " + std::to_string(unit.serial) + " " +
                             std::to_string(delay));
    });
}

void hook_recorder_t::fill_turn_hooks() {
    using tavrin::battle::act::action_t;
    using tavrin::battle::act::order_list_t;
    using tavrin::battle::unit::player_unit_t;
    using tavrin::battle::unit::unit_t;
    auto& hooks = root.hooks;
    // A missing unit is written as 0, so the field is present in the line either way. The lambda
    // is copied into the callback that uses it, because this local is gone by the time the slot is
    // called.
    const auto serial_of = [](const unit_t* unit) {
        return std::to_string(unit != nullptr ? unit->serial : 0u);
    };
    hooks.think.Set([this](order_list_t&, std::shared_ptr<action_t>&, unit_t& unit,
                           std::int32_t speed, unit_t*, std::int32_t operation, bool skills,
                           bool second, bool flag) {
        // Unit 5 with speed 100, operation 0 and only skills set gives "think 5 100 0 1 0 0". The
        // action pointer is passed by reference but not assigned, so no action comes out of this
        // think.
        hook_calls.push_back("think " + std::to_string(unit.serial) + " " + std::to_string(speed) +
                             " " + std::to_string(operation) + " " + (skills ? "1" : "0") + " " +
                             (second ? "1" : "0") + " " + (flag ? "1" : "0"));
        return 0;
    });
    hooks.upkeep.Set([this](unit_t& unit, order_list_t&, unit_t*, bool full) {
        hook_calls.push_back("upkeep " + std::to_string(unit.serial) + " " + (full ? "1" : "0"));
    });
    hooks.slowed_hp_changes.Set([this](unit_t& unit, order_list_t&, unit_t*, bool skip) {
        hook_calls.push_back("slowed_hp_changes " + std::to_string(unit.serial) + " " +
                             (skip ? "1" : "0"));
    });
    hooks.player_turn_end.Set([this](player_unit_t& player, order_list_t&) {
        hook_calls.push_back("player_turn_end " + std::to_string(player.serial));
    });
    hooks.view_scope.Set([this](tavrin::battle::state_t&, player_unit_t&,
                                const tavrin::battle::view_scope_request_t& request) {
        // Only the request is recorded, not the player: cell 42 with redo set gives "view_scope 42
        // 1".
        hook_calls.push_back("view_scope " + std::to_string(request.cell) + " " +
                             (request.redo ? "1" : "0"));
    });
    hooks.report_moves.Set([this](tavrin::battle::state_t&, action_t*, order_list_t&,
                                  const tavrin::battle::logic::moved_units_t& moved, bool flag) {
        // The line holds how many units moved, not which ones. A call with no moves is recorded as
        // well, with a count of 0.
        hook_calls.push_back("report_moves " + std::to_string(moved.moved.size()) + " " +
                             (flag ? "1" : "0"));
        return 0;
    });
    hooks.refresh_conditions.Set([this](tavrin::battle::state_t&, order_list_t&) {
        hook_calls.push_back("refresh_conditions");
    });
    hooks.reservation_timers.Set(
        [this, serial_of](tavrin::battle::state_t&, order_list_t&, bool, unit_t* viewer) {
            // The bool argument is left out of the line, and a call without a viewer gives
            // "reservation_timers 0".
            hook_calls.push_back("reservation_timers " + serial_of(viewer));
        });
    hooks.companion_command.Set([this](tavrin::battle::state_t&, order_list_t&) {
        hook_calls.push_back("companion_command");
        // The empty pointer means that no unit comes back from the command.
        return std::shared_ptr<unit_t>();
    });
    hooks.emit_relocation.Set([this](const tavrin::data::reserve_t<3>&, order_list_t&,
                                     tavrin::battle::state_t&, unit_t*,
                                     unit_t*) { hook_calls.push_back("emit_relocation"); });
    // A fired removal reservation: "emit_del_unit_actors SERIAL".
    hooks.emit_del_unit_actors.Set([this](const tavrin::data::reserve_t<2>& reservation,
                                          order_list_t&, tavrin::battle::state_t&, unit_t*) {
        hook_calls.push_back("emit_del_unit_actors " + std::to_string(reservation.a));
    });
    // The post-change reports: "hp_change_reports SERIAL...".
    hooks.hp_change_reports.Set(
        [this](order_list_t&, const std::vector<std::shared_ptr<unit_t>>& units) {
            // Each serial brings its own leading space, so units 2 and 6 give "hp_change_reports 2
            // 6" and an empty list gives the bare name with no space after it.
            std::string line = "hp_change_reports";
            for (const auto& unit : units) {
                line += " " + std::to_string(unit->serial);
            }
            hook_calls.push_back(line);
        });
    hooks.pick_up.Set([this](tavrin::battle::state_t&, player_unit_t& player) {
        hook_calls.push_back("pick_up " + std::to_string(player.serial));
        // The result is value-initialized and nothing is taken from the state, so a caller sees
        // the type's default outcome. The same holds for the prepared item use below.
        return tavrin::battle::pick_up_result_t{};
    });
    hooks.prepare_item_use.Set([this](tavrin::battle::state_t&, unit_t&, std::int32_t index) {
        // The index alone is recorded, so the line does not tell which unit was about to use the
        // item.
        hook_calls.push_back("prepare_item_use " + std::to_string(index));
        return tavrin::battle::prepared_item_use_t{};
    });
}

// Sets the per-class think slots to recorders and, with dispatch, replaces the general one. It can
// run again after fill_hooks, which has already run it with false. A later call with false does
// not bring the recording think back, since that one is set in fill_turn_hooks.
void hook_recorder_t::fill_decision_hooks(bool dispatch) {
    using tavrin::battle::act::action_t;
    using tavrin::battle::act::order_list_t;
    using tavrin::battle::unit::unit_t;
    auto& hooks = root.hooks;
    if (dispatch) {
        // The slot already holds the recorder from fill_turn_hooks, so it is cleared before the
        // program's own function goes in. From then on this slot adds no "think" line of its own
        // to hook_calls.
        hooks.think.Clear();
        hooks.think.Set(&tavrin::battle::logic::think_by_class);
    }
    // The text starts with a space so that it can follow the serial directly: situation 2, index
    // -1 and may_act true give " 2 -1 1". The callbacks below keep copies of this lambda, since
    // they outlive this call.
    const auto flags = [](std::int32_t situation, std::int32_t index, bool may_act) {
        return " " + std::to_string(situation) + " " + std::to_string(index) + " " +
               (may_act ? "1" : "0");
    };
    hooks.think_enemy.Clear();
    hooks.think_enemy.Set([this, flags](order_list_t&, std::shared_ptr<action_t>&,
                                        tavrin::battle::unit::enemy_unit_t& unit,
                                        std::int32_t situation, unit_t*, std::int32_t index,
                                        bool may_act, bool first) {
        // Unit 8 with situation 2, index 0, may_act true and first false gives "think_enemy 8 2 0
        // 1 0". As in the other two class slots, the answer is 0 and the action pointer is not
        // assigned.
        hook_calls.push_back("think_enemy " + std::to_string(unit.serial) +
                             flags(situation, index, may_act) + (first ? " 1" : " 0"));
        return 0;
    });
    hooks.think_valet.Clear();
    hooks.think_valet.Set([this, flags](order_list_t&, std::shared_ptr<action_t>&,
                                        tavrin::battle::unit::valet_unit_t& unit,
                                        std::int32_t situation, unit_t*, std::int32_t index,
                                        bool may_act, bool first, bool flag) {
        // A valet's line has one value more than an enemy's: the extra flag comes last, after
        // first.
        hook_calls.push_back("think_valet " + std::to_string(unit.serial) +
                             flags(situation, index, may_act) + (first ? " 1" : " 0") +
                             (flag ? " 1" : " 0"));
        return 0;
    });
    hooks.think_bogey.Clear();
    hooks.think_bogey.Set([this, flags](order_list_t&, std::shared_ptr<action_t>&,
                                        tavrin::battle::unit::bogey_unit_t& unit,
                                        std::int32_t situation, unit_t*, std::int32_t index,
                                        bool may_act) {
        // This slot is given neither first nor an extra flag, so its line ends with may_act and
        // has four values after the name.
        hook_calls.push_back("think_bogey " + std::to_string(unit.serial) +
                             flags(situation, index, may_act));
        return 0;
    });
}

}  // namespace battle_kit
