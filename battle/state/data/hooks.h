#pragma once

// The seams through which the battle reaches bodies that later parts of the
// battle bring (the battle screen first). Each hook is a HookSlot (one
// answer, base/hooks.h) that names the library whose installation file
// fills it; the battle's root owns one set. A slot is filled once and never
// guarded by a test of whether it is filled: a second filler is the slot's
// own wiring fault. The program's set is checked with the ports
// (battle/assembly; the whole-program test lists the slots not built yet).
// An empty hook answers plainly, as the comment beside it says, and the
// battle logs each empty hook once when it starts (log_empty_hooks); tests
// fill them with recorders.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/hooks.h"

namespace tavrin::Interface {
class unit_actor_init_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
class stage_t;
struct emit_context_t;
}  // namespace tavrin::battle::act

namespace tavrin::info {
struct conditioninf_t;
struct level_result_t;
struct passiveinf_t;
struct skillinf_t;
}  // namespace tavrin::info

namespace tavrin::battle::unit {
class bogey_unit_t;
class enemy_unit_t;
class litem_t;
class npc_unit_t;
class player_unit_t;
class unit_t;
class valet_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::data {
template <int N>
class reserve_t;
}

namespace tavrin::battle::logic {
struct moved_units_t;
struct hp_change_t;
}  // namespace tavrin::battle::logic

namespace tavrin::battle {

class screen_t;
class state_t;
class system_t;
struct stage_request_t;

// A camp listener told the new active player's id.
using active_player_listener_t = std::function<void(std::int32_t player_id)>;

// What the turn driver asks of the player's view scope: the orders (or the
// act the scope's suborders go to, when not null), the player's cell index
// (-1 off the floor), its sight, and the keyed and force flags. `redo`
// marks the second run after reinforcements: always as orders, with the
// scope-opening builder and the scoped-result recording (the viewers' list
// holds the acting unit's serial, empty when it is gone; hide false;
// blindness mode 1 for an unlimited sight, else 2; force-marker true).
struct view_scope_request_t {
    act::order_list_t* orders = nullptr;
    act::action_t* act = nullptr;
    std::int32_t cell = -1;
    std::int32_t sight_radius = 0;
    bool unlimited = false;
    bool keyed = false;
    bool force = true;
    bool redo = false;
    std::vector<std::int32_t> viewers;
    std::int32_t blindness_mode = 2;
};

// What the pick-up of the floor items under the player answers: the items
// the bag took (already off the floor) and those it could not take.
struct pick_up_result_t {
    std::vector<std::shared_ptr<unit::litem_t>> picked;
    std::vector<std::shared_ptr<unit::litem_t>> refused;
};

// What the game-data interface's item-use preparation hands back: whether
// the bag entry's use is prepared, the item object, its skill rows and the
// presentation handle.
struct prepared_item_use_t {
    bool prepared = false;
    std::shared_ptr<unit::litem_t> item;
    const info::skillinf_t* skill = nullptr;
    const info::skillinf_t* shown_skill = nullptr;
    std::shared_ptr<void> handle;
};

struct battle_hooks_t {
    // Hands the 3D resources of the system's scene and actors to the script
    // engine, which keeps them until the battle is released, so that the
    // next battle finds them loaded. Run while the system is destroyed.
    // Empty: nothing is kept.
    HookSlot<void(system_t& system)> backup_resources{"battle.backup_resources", "battle_api"};
    // Lets the resources the script engine keeps between battles go at
    // once (the release, and the start of the next floor). Empty: nothing
    // is kept to let go.
    HookSlot<void()> drop_kept_resources{"battle.drop_kept_resources", "battle_api"};
    // The scenario's stage rank of stage `stage_id` ("BTL_GetStageRank")
    // and whether unit family `family_id`'s kotodama is opened
    // ("BTL_GetOpenedKotodama"): the script's first result when it is a
    // number. Empty: none.
    HookSlot<std::optional<double>(std::int32_t stage_id)> script_stage_rank{
        "battle.script_stage_rank", "battle_api"};
    HookSlot<std::optional<double>(std::int32_t family_id)> opened_kotodama{
        "battle.opened_kotodama", "battle_api"};

    // The order emission's visibility orders for a stealthy unit: a hide or
    // show order into a step's orders (with the emitters' context, may be
    // null), or the same as suborders of an act. The flag of the show forms
    // is handed on. Empty: nothing is recorded (the unit's answer stands).
    HookSlot<void(unit::npc_unit_t& unit, act::order_list_t& orders,
                  const act::emit_context_t* context)>
        emit_hide_order{"battle.emit_hide_order", "battle_rules_logic_step_routines"};
    HookSlot<void(unit::npc_unit_t& unit, act::order_list_t& orders, bool flag,
                  const act::emit_context_t* context)>
        emit_show_order{"battle.emit_show_order", "battle_rules_logic_step_routines"};
    HookSlot<void(unit::npc_unit_t& unit, act::action_t& act)> emit_hide_suborder{
        "battle.emit_hide_suborder", "battle_rules_logic_step_routines"};
    HookSlot<void(unit::npc_unit_t& unit, act::action_t& act, bool flag)> emit_show_suborder{
        "battle.emit_show_suborder", "battle_rules_logic_step_routines"};
    // Registers the player's controller object with the player's actor.
    // Empty: no controller is registered.
    HookSlot<void(unit::player_unit_t& player)> register_player_controller{
        "battle.register_player_controller", "battle_screen"};

    // Fills the field of the floor being loaded (tiles, passages, water,
    // environment). Empty: the field stays empty and the load reports
    // failure to the 3D side.
    HookSlot<bool(system_t& system, const stage_request_t& request)> load_stage{"battle.load_stage",
                                                                                "battle_screen"};
    // The scenario engine's bookkeeping after a quick save. Empty: none.
    HookSlot<void()> save_follow_up{"battle.save_follow_up", "script_host"};
    // Hides every operation-guide overlay at once.
    HookSlot<void()> hide_operation_guide{"battle.hide_operation_guide", "battle_screen_hud"};
    // The player's perception: adds to `out` the serials of the units the
    // player perceives in room `room`, or within its sight. Empty: nothing
    // is perceived (only the remembered serials count).
    HookSlot<void(system_t& system, unit::player_unit_t& player, std::int32_t room,
                  std::set<std::int32_t>& out)>
        perceive_in_room{"battle.perceive_in_room", "battle_rules_logic_ai"};
    HookSlot<void(system_t& system, unit::player_unit_t& player, std::set<std::int32_t>& out)>
        perceive_in_sight{"battle.perceive_in_sight", "battle_rules_logic_ai"};
    // Whether the unit currently has a kind-1014 presence. Empty: none.
    HookSlot<bool(unit::unit_t& unit)> has_presence_1014{"battle.has_presence_1014",
                                                         "battle_assembly"};
    // The floor-start step at the player's cell index (-1 outside the
    // floor): performs its orders on the facade. Empty: no orders.
    HookSlot<void(system_t& system, std::int32_t cell)> floor_start{"battle.floor_start",
                                                                    "battle_screen"};
    // The action performer: plays one act on the stage of the pass. Empty:
    // the act shows nothing.
    HookSlot<void(act::action_t& action, act::stage_t& stage)> perform_action{
        "battle.perform_action", "battle_presentation_perform"};
    // Whether the unit may move of its own accord now: it has no inaction
    // reason and no live link. The placement test asks it of a companion
    // that a party unit would walk into. Empty: it may not (it blocks).
    HookSlot<bool(unit::unit_t& unit)> may_move{"battle.may_move", "battle_assembly"};

    // ---- The party services (battle/rules/party_service).

    // Whether the camp process exists. Empty: no camp.
    HookSlot<bool()> camp_running{"battle.camp_running", "camp"};
    // The camp's active-player listeners while the camp exists (null
    // without one): a switch tells each live listener the new player id and
    // removes the expired ones. Empty: no listeners.
    HookSlot<std::vector<std::weak_ptr<active_player_listener_t>>*()> active_player_listeners{
        "battle.active_player_listeners", "camp"};
    // The condition display's orders for a unit whose passive groups went
    // from `before` to `after` (sorted ids): the step that performs them on
    // the presentation, or an empty function for none. Empty: no orders.
    HookSlot<std::function<void()>(unit::unit_t& unit, const std::vector<std::int32_t>& before,
                                   const std::vector<std::int32_t>& after)>
        report_effect_orders{"battle.report_effect_orders", "battle_assembly"};
    // Applies condition `condition` to the unit for `duration` turns; true
    // when it took. Empty: nothing is applied.
    HookSlot<bool(unit::unit_t& unit, std::int32_t condition, std::int32_t duration)>
        apply_condition{"battle.apply_condition", "battle_assembly"};
    // The unit's order emission, run once its exchange has been presented.
    // Empty: no orders.
    HookSlot<void(unit::unit_t& unit)> emit_orders{"battle.emit_orders",
                                                   "battle_rules_party_service"};

    // ---- Acting (battle/presentation/act).

    // The record a unit's actor is made from, as the unit stands now: the
    // battle system's own actor record (battle/rules/spawn). Empty: no actor is
    // made.
    HookSlot<std::shared_ptr<Interface::unit_actor_init_t>(system_t& system, unit::unit_t& unit)>
        unit_actor_init{"battle.unit_actor_init", "battle_assembly"};

    // ---- The effect-result reports (battle/presentation/emit).

    // The player's sight refresh after its sight group changed: orders for
    // the step from cell `from` to cell `to` (cell indices, -1 off the
    // floor), with the step's mode and flag. Empty: no orders.
    HookSlot<void(unit::player_unit_t& player, act::order_list_t& orders, std::int32_t from,
                  std::int32_t to, std::int32_t mode, bool flag)>
        sight_update_orders{"battle.sight_update_orders", "battle_rules_logic_step"};
    // A computer-controlled hug partner's position update at its cell index.
    // Empty: no orders.
    HookSlot<void(unit::npc_unit_t& partner, act::order_list_t& orders, std::int32_t cell,
                  bool flag)>
        partner_position_update{"battle.partner_position_update", "battle_rules_logic_step"};
    // The release routines of a companion and of an enemy that lost its
    // release group between acts (`viewer` may be null); true stops the
    // rest of the report. Empty: false.
    HookSlot<bool(unit::valet_unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer)>
        valet_release{"battle.valet_release", "battle_rules_logic_action_relocate"};
    HookSlot<bool(unit::enemy_unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer)>
        enemy_release{"battle.enemy_release", "battle_rules_logic_action_relocate"};

    // ---- Logic actions (battle/rules/logic/action).

    // The passive-skill trial: offers the skills granted by the unit's rows
    // of passive kind `kind`, in shuffled order, to `visitor` (skill id, the
    // offering row, the grant) until it accepts one; true when one was
    // accepted. Empty: nothing is offered (false).
    HookSlot<bool(unit::unit_t& unit, std::int32_t kind,
                  const std::function<bool(std::int32_t skill_id, const info::passiveinf_t& row,
                                           std::int32_t grant)>& visitor)>
        try_passive_skills{"battle.try_passive_skills", "battle_assembly"};
    // The passive group 0x24000007 pass of a unit, recording its orders into
    // `orders`, or the same as suborders of an act. Empty: nothing.
    HookSlot<void(unit::unit_t& unit, act::order_list_t& orders)> passive_group_24000007_orders{
        "battle.passive_group_24000007_orders", "battle_rules_logic_action_warp_capture"};
    HookSlot<void(unit::unit_t& unit, act::action_t& act)> passive_group_24000007_suborders{
        "battle.passive_group_24000007_suborders", "battle_rules_logic_action_warp_capture"};

    // ---- Eligibility (battle/rules/logic/action/eligibility.h).

    // The battle's listeners asked about a use of `skill`: a listener that
    // knows the skill sets `seen`, and `allowed` when it permits the use.
    // Empty: no listener knows the skill (seen stays false).
    HookSlot<void(system_t& system, const info::skillinf_t& skill, bool& seen, bool& allowed)>
        query_listeners_use{"battle.query_listeners_use", "battle_rules_logic_action"};
    // Whether a listener forbids a DP use while the party holds `dp`.
    // Empty: none forbids.
    HookSlot<bool(system_t& system, float dp)> query_listeners_dp{"battle.query_listeners_dp",
                                                                  "battle_rules_logic_action"};

    // ---- Hit reactions and the defeat sweep (battle/rules/logic/action/phase/hit_reactions.h).

    // Processes the reservations of kinds 2 and 3 kept in the second dungeon
    // record: only those keyed to the units of `keys` (serials), or every one
    // when `keys` is null; their presentation goes to `act` (suborders) or,
    // when `act` is null, to `orders`. Empty: nothing is processed.
    HookSlot<void(system_t& system, const std::vector<std::uint32_t>* keys, act::action_t* act,
                  act::order_list_t* orders)>
        process_reservations{"battle.process_reservations",
                             "battle_rules_logic_action_warp_capture"};

    // ---- Attack (battle/rules/logic/action/attack.h).

    // A counter skill's kind-4 row: the condition action of `row` with
    // `defender` as its user applied to `user` through the act's user
    // subject; `line` is appended once both linked flags are set. Empty:
    // nothing.
    HookSlot<void(act::action_t& act, const info::skillinf_t& row, unit::unit_t& defender,
                  unit::unit_t& user, std::function<void()> line)>
        counter_condition{"battle.counter_condition", "battle_rules_logic_action_conditions"};

    // ---- Defeats (battle/rules/logic/action/defeat/).

    // The floor reward of a defeated unit's initial id (`special`: a
    // special unit). Empty: 0, none.
    HookSlot<std::int32_t(state_t& battle, std::int32_t unit_id, bool special)> reward_id{
        "battle.reward_id", "battle_rules_rewards"};
    // The reward roll (`mode` 0 a defeat, 1 an act's kill) and the count of
    // a roll. Empty: 0, none.
    HookSlot<std::int32_t(state_t& battle, bool special, std::int32_t mode)> reward_roll{
        "battle.reward_roll", "battle_rules_rewards"};
    HookSlot<std::int32_t(state_t& battle, std::int32_t roll)> reward_count{"battle.reward_count",
                                                                            "battle_rules_rewards"};
    // The player's DP gain as orders (with the defeat's context value) or
    // as the DP suborder of an act. Empty: nothing.
    HookSlot<void(system_t& system, act::order_list_t& orders, std::int32_t amount,
                  std::int32_t context)>
        dp_orders{"battle.dp_orders", "battle_rules_logic_action_vitals"};
    HookSlot<void(system_t& system, act::action_t& act, std::int32_t amount)> dp_suborder{
        "battle.dp_suborder", "battle_rules_logic_action_vitals"};
    // A level change found by the experience distribution (unit, defeated
    // unit, result, old level, first report), as orders or as the level-up
    // suborder of an act (with the caller's flag). Empty: nothing.
    HookSlot<void(act::order_list_t& orders, const unit::unit_t& unit, const unit::unit_t& defeated,
                  const info::level_result_t& result, std::int32_t old_level, bool first)>
        levelup_orders{"battle.levelup_orders", "battle_rules_logic_action_vitals"};
    HookSlot<void(act::action_t& act, const unit::unit_t& unit, const unit::unit_t& defeated,
                  const info::level_result_t& result, std::int32_t old_level, bool first,
                  bool flag)>
        levelup_suborder{"battle.levelup_suborder", "battle_rules_logic_action_vitals"};
    // Conditions handed from a defeated unit to another (rows, ids, extra
    // ids), as orders or suborders. Empty: nothing.
    HookSlot<void(act::order_list_t& orders, const unit::unit_t& defeated, const unit::unit_t& unit,
                  std::vector<const info::conditioninf_t*>& rows,
                  const std::vector<std::int32_t>& ids, const std::vector<std::int32_t>& extra)>
        condition_handover_orders{"battle.condition_handover_orders",
                                  "battle_rules_logic_action_conditions"};
    HookSlot<void(act::action_t& act, const unit::unit_t& defeated, const unit::unit_t& unit,
                  std::vector<const info::conditioninf_t*>& rows,
                  const std::vector<std::int32_t>& ids, const std::vector<std::int32_t>& extra)>
        condition_handover_suborders{"battle.condition_handover_suborders",
                                     "battle_rules_logic_action_conditions"};
    // The darkness state's order when it changed (context value, flag), or
    // its suborder in an act. Empty: nothing.
    HookSlot<void(system_t& system, act::order_list_t& orders, std::int32_t context, bool flag)>
        push_show_dark{"battle.push_show_dark", "battle_rules_logic_action_field_states"};
    HookSlot<void(system_t& system, act::action_t& act)> push_show_dark_so{
        "battle.push_show_dark_so", "battle_rules_logic_action_field_states"};
    // The group death of a fallen unit whose `hostile` byte has bit 0x02,
    // after `delay` seconds (`viewer` may be null). Empty: nothing.
    HookSlot<void(act::order_list_t& orders, unit::unit_t& unit, double delay,
                  unit::unit_t* viewer)>
        sweep_enemies_orders{"battle.sweep_enemies_orders", "battle_assembly"};
    // The act's watchers: the event {user, act} delivered to every unit.
    // Empty: nothing.
    HookSlot<void(system_t& system, unit::unit_t& user, act::action_t& act)> broadcast_to_units{
        "battle.broadcast_to_units", "battle_rules_logic_step_routines"};
    // ---- The turn driver (battle/rules/logic/turn).

    // The decision of a computer-controlled unit (orders, the step's act
    // slot, the unit, speed mode, the step's actor (may be null), operation
    // 0 to 3, skills allowed, the second decision flag, the flag): positive
    // it acted, negative it passed, 0 nothing. The caller has advanced the
    // act counter. Empty: 0.
    HookSlot<std::int32_t(act::order_list_t& orders, std::shared_ptr<act::action_t>& act,
                          unit::unit_t& unit, std::int32_t speed_mode, unit::unit_t* actor,
                          std::int32_t operation, bool skills_allowed, bool second_decision,
                          bool flag)>
        think{"battle.think", "battle_rules_logic_ai"};
    // The turn-end upkeep of a companion or an enemy when its group's round
    // opens (`full` false: the companion's short form), with the viewer
    // (may be null). Empty: nothing.
    HookSlot<void(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer, bool full)>
        upkeep{"battle.upkeep", "battle_rules_logic_turn_end"};
    // The HP changes of a slowed unit at a round opening (floor hazards
    // only) and their application; `skip` for an enemy while the stopped
    // world was active. Empty: nothing.
    HookSlot<void(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer, bool skip)>
        slowed_hp_changes{"battle.slowed_hp_changes", "battle_rules_logic_turn_end"};
    // The player's turn end at a turn opening. Empty: nothing.
    HookSlot<void(unit::player_unit_t& player, act::order_list_t& orders)> player_turn_end{
        "battle.player_turn_end", "battle_rules_logic_turn_end"};
    // The player's view scope (see view_scope_request_t). Empty: nothing.
    HookSlot<void(system_t& system, unit::player_unit_t& player,
                  const view_scope_request_t& request)>
        view_scope{"battle.view_scope", "battle_rules_logic_step"};
    // The report of the units an act moved, into `act` when not null, else
    // into `orders`: -1 the player's view scope must be redone, 1 it need
    // not (the mover may pick up), other values otherwise. Empty: 0.
    HookSlot<std::int32_t(system_t& system, act::action_t* act, act::order_list_t& orders,
                          const logic::moved_units_t& moved, bool flag)>
        report_moves{"battle.report_moves", "battle_rules_logic_step"};
    // The condition refresh of all units as orders. Empty: nothing.
    HookSlot<void(system_t& system, act::order_list_t& orders)> refresh_conditions{
        "battle.refresh_conditions", "battle_rules_logic_step_routines"};
    // Advances the reservation timers of the second dungeon record and
    // fires the due ones, with the viewer (may be null). Empty: nothing.
    HookSlot<void(system_t& system, act::order_list_t& orders, bool flag, unit::unit_t* viewer)>
        reservation_timers{"battle.reservation_timers", "battle_rules_logic_step_routines"};
    // Carries out the pending companion command of the dungeon record, when
    // there is one, into `orders`; answers the unit it yields. Empty: none.
    HookSlot<std::shared_ptr<unit::unit_t>(system_t& system, act::order_list_t& orders)>
        companion_command{"battle.companion_command", "battle_rules_logic_action_relocate"};
    // A fired relocation reservation's orders (second unit and viewer may be
    // null). Empty: nothing.
    HookSlot<void(const data::reserve_t<3>& reservation, act::order_list_t& orders,
                  system_t& system, unit::unit_t* second, unit::unit_t* viewer)>
        emit_relocation{"battle.emit_relocation", "battle_rules_logic_action_relocate"};
    // The pick-up of the floor items under the player. Empty: picks
    // nothing.
    HookSlot<pick_up_result_t(system_t& system, unit::player_unit_t& player)> pick_up{
        "battle.pick_up", "battle_screen"};
    // The game-data interface's preparation of the use of bag entry
    // `bag_index` by `unit` (the weapon flick). Empty: not prepared.
    HookSlot<prepared_item_use_t(system_t& system, unit::unit_t& unit, std::int32_t bag_index)>
        prepare_item_use{"battle.prepare_item_use", "battle_io"};

    // ---- Decisions of computer-controlled units (battle/rules/logic/ai/think.h).

    // The decision routines `think` hands a unit to by its class: the
    // step's orders, the act's presentation action (out), the unit, the
    // situation (0, 1 or 2), the unit the turn runs around (may be null),
    // the action index (1 or 2), whether it may use skills, whether this is
    // the step's first decision and, for a companion, the companion flag.
    // Positive: an act was carried out; negative: it moved or held its
    // ground; 0: nothing. Empty: 0.
    HookSlot<std::int32_t(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                          unit::enemy_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                          std::int32_t action_index, bool may_act, bool first_decision)>
        think_enemy{"battle.think_enemy", "battle_rules_logic_ai_enemy"};
    HookSlot<std::int32_t(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                          unit::valet_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                          std::int32_t action_index, bool may_act, bool first_decision,
                          bool valet_flag)>
        think_valet{"battle.think_valet", "battle_rules_logic_ai_valet"};
    HookSlot<std::int32_t(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                          unit::bogey_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                          std::int32_t action_index, bool may_act)>
        think_bogey{"battle.think_bogey", "battle_rules_logic_ai_valet"};

    // ---- Step processing of moved units (battle/rules/logic/step).

    // The danger sense of a step: offers the player's passive skills of
    // kind 152 (when `a`: an enemy's attack now reaches the player) and then
    // of kind 153 (when `b`: the player's attack now reaches an enemy) to
    // the battle's queue of triggered skills; a skill acted at once records
    // into `orders`. Empty: nothing.
    HookSlot<void(system_t& system, unit::player_unit_t& player, bool a, bool b,
                  act::order_list_t& orders)>
        danger_sense{"battle.danger_sense", "battle_rules_logic_step_routines"};
    // The refresh after the battle system placed or re-placed the player.
    // Empty: nothing.
    HookSlot<void(unit::player_unit_t& player)> player_placed{"battle.player_placed",
                                                              "battle_rules_logic_step"};
    // ---- The turn end (battle/rules/logic/turn_end).

    // The names of the detection kinds whose bits are set in `ended`,
    // joined for the key-293 line. Empty: the empty text (no line).
    HookSlot<std::u16string(system_t& system, std::uint32_t ended)> detected_kinds_text{
        "battle.detected_kinds_text", "battle_rules_logic_action_field_states"};
    // The disguise step of an enemy with passive kind 84 at its turn end:
    // true ends the upkeep there. Empty: false.
    HookSlot<bool(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer)>
        try_disguise{"battle.try_disguise", "battle_rules_logic_action_vitals"};
    // The growth step of a grade-2 enemy at its turn end. Empty: nothing.
    HookSlot<void(unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer)>
        enemy_growth{"battle.enemy_growth", "battle_rules_logic_action_vitals"};
    // The player's per-turn DP decay: true when it changed the DP (the DP
    // order appended, `leaving` filled with the units that go). Empty: the
    // DP unchanged.
    HookSlot<bool(unit::player_unit_t& player, act::order_list_t& orders,
                  std::vector<std::shared_ptr<unit::unit_t>>& leaving)>
        dp_decay{"battle.dp_decay", "battle_rules_logic_action_vitals"};
    // The DP gain presentation of the player's turn end (the battle's
    // per-turn amount). Empty: nothing.
    HookSlot<void(unit::player_unit_t& player, act::order_list_t& orders, unit::unit_t* viewer)>
        emit_dp_orders{"battle.emit_dp_orders", "battle_rules_logic_action_vitals"};
    // The departure of the units the DP decay lets go. Empty: nothing.
    HookSlot<void(act::order_list_t& orders,
                  const std::vector<std::shared_ptr<unit::unit_t>>& units, unit::unit_t* viewer)>
        remove_valets_orders{"battle.remove_valets_orders", "battle_rules_logic_action_relocate"};
    // Places `count` traps through the initial-trap placement (no unit,
    // mode 1): the placement's presentation handle, or null. Empty: null.
    HookSlot<std::shared_ptr<void>(state_t& battle, std::int32_t count)> place_turn_traps{
        "battle.place_turn_traps", "battle_rules_rewards"};
    // The application of a companion's turn-end HP change (`record` holds a
    // change): the HP-change orders and, when the companion died, its
    // linked units and its follow-up reports. Empty: apply_hp_change and,
    // on a death, the linked-unit refresh only.
    HookSlot<void(act::order_list_t& orders, unit::unit_t& unit, logic::hp_change_t& record,
                  unit::unit_t* viewer)>
        follow_up_hp_change{"battle.follow_up_hp_change", "battle_rules_logic_step_routines"};
    // The same for an enemy, whose death gets the defeat report. Empty: as
    // above.
    HookSlot<void(act::order_list_t& orders, unit::unit_t& unit, logic::hp_change_t& record,
                  unit::unit_t* viewer)>
        follow_up_defeat{"battle.follow_up_defeat", "battle_rules_logic_step_routines"};
    // A fired removal reservation's orders (the viewer may be null).
    // Empty: nothing.
    HookSlot<void(const data::reserve_t<2>& reservation, act::order_list_t& orders,
                  system_t& system, unit::unit_t* viewer)>
        emit_del_unit_actors{"battle.emit_del_unit_actors", "battle_rules_logic_action_relocate"};
    // The reports that follow an HP change for the collected units (the
    // changed unit and its link partner). Empty: nothing.
    HookSlot<void(act::order_list_t& orders,
                  const std::vector<std::shared_ptr<unit::unit_t>>& units)>
        hp_change_reports{"battle.hp_change_reports", "battle_rules_logic_step_routines"};
    // The fade decision of a stealthy enemy or companion (the body of their
    // visibility_check): 0 keep, 1 fade out, 2 fade in. Empty: 0.
    HookSlot<std::int32_t(unit::npc_unit_t& unit, bool force)> decide_visibility{
        "battle.decide_visibility", "battle_rules_logic_step_routines"};
};

// Hands every slot of `hooks` (const or not) to `visit`, one call each, in
// one fixed order. Everything that walks the slots (the start's log line of
// empty slots, a run's recorders) goes through this list, so a slot added
// to the struct is added here too; the hooks' tests check that the list
// covers the whole struct.
template <class Hooks, class Visitor>
void for_each_slot(Hooks& hooks, Visitor&& visit) {
    visit(hooks.backup_resources);
    visit(hooks.drop_kept_resources);
    visit(hooks.script_stage_rank);
    visit(hooks.opened_kotodama);
    visit(hooks.emit_hide_order);
    visit(hooks.emit_show_order);
    visit(hooks.emit_hide_suborder);
    visit(hooks.emit_show_suborder);
    visit(hooks.register_player_controller);
    visit(hooks.load_stage);
    visit(hooks.save_follow_up);
    visit(hooks.floor_start);
    visit(hooks.hide_operation_guide);
    visit(hooks.perceive_in_room);
    visit(hooks.perceive_in_sight);
    visit(hooks.has_presence_1014);
    visit(hooks.perform_action);
    visit(hooks.may_move);
    visit(hooks.camp_running);
    visit(hooks.active_player_listeners);
    visit(hooks.report_effect_orders);
    visit(hooks.apply_condition);
    visit(hooks.emit_orders);
    visit(hooks.unit_actor_init);
    visit(hooks.sight_update_orders);
    visit(hooks.partner_position_update);
    visit(hooks.valet_release);
    visit(hooks.enemy_release);
    visit(hooks.try_passive_skills);
    visit(hooks.passive_group_24000007_orders);
    visit(hooks.passive_group_24000007_suborders);
    visit(hooks.query_listeners_use);
    visit(hooks.query_listeners_dp);
    visit(hooks.process_reservations);
    visit(hooks.counter_condition);
    visit(hooks.reward_id);
    visit(hooks.reward_roll);
    visit(hooks.reward_count);
    visit(hooks.dp_orders);
    visit(hooks.dp_suborder);
    visit(hooks.levelup_orders);
    visit(hooks.levelup_suborder);
    visit(hooks.condition_handover_orders);
    visit(hooks.condition_handover_suborders);
    visit(hooks.push_show_dark);
    visit(hooks.push_show_dark_so);
    visit(hooks.sweep_enemies_orders);
    visit(hooks.broadcast_to_units);
    visit(hooks.think);
    visit(hooks.upkeep);
    visit(hooks.slowed_hp_changes);
    visit(hooks.player_turn_end);
    visit(hooks.view_scope);
    visit(hooks.report_moves);
    visit(hooks.refresh_conditions);
    visit(hooks.reservation_timers);
    visit(hooks.companion_command);
    visit(hooks.emit_relocation);
    visit(hooks.pick_up);
    visit(hooks.prepare_item_use);
    visit(hooks.think_enemy);
    visit(hooks.think_valet);
    visit(hooks.think_bogey);
    visit(hooks.danger_sense);
    visit(hooks.player_placed);
    visit(hooks.detected_kinds_text);
    visit(hooks.try_disguise);
    visit(hooks.enemy_growth);
    visit(hooks.dp_decay);
    visit(hooks.emit_dp_orders);
    visit(hooks.remove_valets_orders);
    visit(hooks.place_turn_traps);
    visit(hooks.follow_up_hp_change);
    visit(hooks.follow_up_defeat);
    visit(hooks.emit_del_unit_actors);
    visit(hooks.hp_change_reports);
    visit(hooks.decide_visibility);
}

// The slot's name without the "battle." every slot name starts with.
inline const char* short_slot_name(const char* name) {
    constexpr char prefix[] = "battle.";
    for (std::size_t i = 0; i + 1 < sizeof(prefix); ++i) {
        if (name[i] != prefix[i]) {
            return name;
        }
    }
    return name + sizeof(prefix) - 1;
}

// One log line naming the empty hooks of `hooks`; nothing when all are
// filled.
void log_empty_hooks(const battle_hooks_t& hooks);

}  // namespace tavrin::battle
