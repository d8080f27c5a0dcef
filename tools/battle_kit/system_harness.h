#pragma once

// A battle system for tests, made as the battle makes it: the kit's
// recording ports for its facade, a script host that calls nothing, its
// own root (globals and hooks), the in-memory game data and a floor size,
// and a fake puppet accelerator to be kept alive.
//
//   battle_kit::system_harness_t rig;
//   rig.game.set_seed_variables(...);
//   auto& system = rig.make();

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/state/data/hooks.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "tlib/floor_cells.h"
#include "tools/battle_kit/recording/kit.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/step_harness.h"

struct lua_State;

namespace battle_kit {

class system_harness_t {
public:
    explicit system_harness_t(kit_options_t options = {});
    ~system_harness_t();
    system_harness_t(const system_harness_t&) = delete;
    system_harness_t& operator=(const system_harness_t&) = delete;

    // Makes the system (make_system); exceptions reach the caller.
    tavrin::battle::system_t& make(bool init_flag = true, bool mp_raised = false);
    tavrin::battle::system_t& system() { return *system_; }
    std::shared_ptr<tavrin::battle::system_t>& shared() { return system_; }
    tavrin::battle::system_setup_t setup();
    // The battle's actors come from `maker` instead of the kit's recording
    // port (before make; the maker outlives the system).
    void use_actors(tavrin::Interface::port_maker_t<tavrin::Interface::actors_port_t>* maker) {
        makers_.actors = maker;
    }
    // The same for the battle's sound.
    void use_sound(tavrin::Interface::port_maker_t<tavrin::Interface::sound_port_t>* maker) {
        makers_.sound = maker;
    }
    // The same for the battle's HUD.
    void use_hud(tavrin::Interface::port_maker_t<tavrin::Interface::hud_port_t>* maker) {
        makers_.hud = maker;
    }
    // The same for the battle's effects.
    void use_effects(tavrin::Interface::port_maker_t<tavrin::Interface::effects_port_t>* maker) {
        makers_.effects = maker;
    }
    // Fills every hook of the root with a recorder that appends its call to
    // `hook_calls`: "load_stage NAME ver V restore R" (answers success),
    // "save_follow_up", "floor_start CELL", "hide_operation_guide",
    // "backup_resources", "hide SERIAL"/"show SERIAL"
    // for the visibility orders, "register_player_controller",
    // "perform_action SERIAL" (the act's serial; nothing is shown), "may_move
    // SERIAL" (the rules' answer, false for a serial in `unable_to_move`),
    // "unit_actor_init" with the system's own actor record (not recorded),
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

    kit_t kit;
    idle_script_host_t host;
    // The Lua state the battle's questions to the script go to (the stage
    // rank, the opened kotodama, the kept resources); null: none.
    lua_State* lua = nullptr;
    tavrin::battle::root_t root;
    game_seeder_t game;
    tavrin::stratum::floor_size_t floor_size{8, 8, 64};
    std::int32_t skip_enable = 0;
    // The "BtlExclamation" setting the battle is made with (on).
    std::int32_t exclamation = 1;
    // The puppet loader's accelerator storage as the battle keeps it.
    std::shared_ptr<int> accelerator = std::make_shared<int>(7);
    // The puppets' generator of random starts that the battle seeds.
    tavrin::Xorshift::xorshift_t<64> puppet_random{0u, 0u};

private:
    tavrin::Interface::port_makers_t makers_;
    std::shared_ptr<tavrin::battle::system_t> system_;
};

}  // namespace battle_kit
