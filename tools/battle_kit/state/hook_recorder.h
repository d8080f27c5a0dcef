#pragma once

// The battle's root (globals, hooks and the program's action builders) with
// its hooks filled by recorders, for the kit's battles: each call appends a
// line to `hook_calls` and answers as a test sets it. A state alone takes it
// as it is (no stage is loaded, no actor is made); the system harness
// (tools/battle_kit/system_harness.h) adds the mode's answers.
//
//   battle_kit::hook_recorder_t rec;
//   rec.fill_hooks();
//   state.attach_root(&rec.root, &rec.root.globals, &rec.root.hooks);

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"

namespace battle_kit {

class hook_recorder_t {
public:
    hook_recorder_t();
    virtual ~hook_recorder_t();
    hook_recorder_t(const hook_recorder_t&) = delete;
    hook_recorder_t& operator=(const hook_recorder_t&) = delete;

    // Fills every hook of the root with a recorder that appends its call to
    // `hook_calls`: "save_follow_up", "floor_start CELL", "hide_operation_guide",
    // "backup_resources", "hide SERIAL"/"show SERIAL"
    // for the visibility orders, "register_player_controller",
    // "perform_action SERIAL" (the act's serial; nothing is shown), "may_move
    // SERIAL" (answers true unless the serial is in `unable_to_move`),
    // "unit_actor_init" (fill_mode_hooks: no actor record on a state alone;
    // not recorded),
    // "sight_update_orders SERIAL FROM TO MODE FLAG", "partner_position_update
    // SERIAL CELL FLAG", "valet_release SERIAL" and "enemy_release SERIAL"
    // (both answer false).
    void fill_hooks();
    // The party services' hooks (fill_hooks fills them too): the camp runs
    // while `camp_running` is set, with `camp_listeners`;
    // "report_effect_orders SERIAL [BEFORE] [AFTER]" (no orders),
    // "apply_condition SERIAL CONDITION DURATION" (not applied),
    // "emit_orders SERIAL".
    void fill_party_hooks();
    // The defeat hooks: each call recorded ("reward_id ID SPECIAL",
    // "reward_roll SPECIAL MODE", "reward_count ROLL", "dp_orders AMOUNT
    // VALUE", "dp_suborder AMOUNT", "levelup_orders UNIT DEFEATED KIND OLD
    // FIRST", "levelup_suborder ... FLAG", "condition_handover_orders
    // DEFEATED UNIT ROWS IDS" and its suborder form, "push_show_dark VALUE
    // FLAG", "push_show_dark_so", "sweep_enemies_orders SERIAL DELAY"); the
    // reward hooks answer the values below.
    void fill_defeat_hooks();
    // The turn driver's hooks, each recorded as one line: "think SERIAL
    // SPEED OPERATION SKILLS SECOND FLAG" (answers 0), "upkeep SERIAL FULL",
    // "slowed_hp_changes SERIAL SKIP", "player_turn_end SERIAL", "view_scope
    // CELL REDO", "report_moves COUNT FLAG" (answers 0),
    // "refresh_conditions", "reservation_timers VIEWER" (0 for none),
    // "companion_command" (none), "emit_relocation", "pick_up SERIAL"
    // (nothing), "prepare_item_use INDEX" (not prepared).
    void fill_turn_hooks();
    // The decisions by class: the class routines record one line each:
    // "think_enemy SERIAL SITUATION INDEX MAY_ACT FIRST", "think_valet
    // SERIAL SITUATION INDEX MAY_ACT FIRST FLAG" and "think_bogey SERIAL
    // SITUATION INDEX MAY_ACT" (all answer 0); with `dispatch` the think
    // hook becomes the decisions' own dispatch (battle/rules/logic/ai), replacing
    // fill_turn_hooks' recorder. fill_hooks fills the routines only.
    void fill_decision_hooks(bool dispatch = true);
    std::int32_t reward_id_answer = 0;
    std::int32_t reward_roll_answer = 0;
    std::int32_t reward_count_answer = 0;
    bool camp_running = false;
    std::vector<std::weak_ptr<tavrin::battle::active_player_listener_t>> camp_listeners;
    std::vector<std::string> hook_calls;
    std::set<std::int32_t> unable_to_move;

    tavrin::battle::root_t root;

protected:
    // The slots only a mode answers: the stage's load (left empty here) and
    // the entering actors' record (none here).
    virtual void fill_mode_hooks(tavrin::battle::battle_hooks_t& hooks);
};

}  // namespace battle_kit
