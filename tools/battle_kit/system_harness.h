#pragma once

// A battle system for tests, made as the battle makes it: the kit's
// recording ports for its facade, a script host that calls nothing, its
// own root (globals and hooks, filled by the hook recorder it is), the
// in-memory game data and a floor size,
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
#include "tools/battle_kit/state/hook_recorder.h"
#include "tools/battle_kit/step_harness.h"

struct lua_State;

namespace battle_kit {

class system_harness_t : public hook_recorder_t {
public:
    explicit system_harness_t(kit_options_t options = {});
    ~system_harness_t() override;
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

    kit_t kit;
    idle_script_host_t host;
    // The Lua state the battle's questions to the script go to (the stage
    // rank, the opened kotodama, the kept resources); null: none.
    lua_State* lua = nullptr;
    game_seeder_t game;
    tavrin::stratum::floor_size_t floor_size{8, 8, 64};
    std::int32_t skip_enable = 0;
    // The "BtlExclamation" setting the battle is made with (on).
    std::int32_t exclamation = 1;
    // The puppet loader's accelerator storage as the battle keeps it.
    std::shared_ptr<int> accelerator = std::make_shared<int>(7);
    // The puppets' generator of random starts that the battle seeds.
    tavrin::Xorshift::xorshift_t<64> puppet_random{0u, 0u};

protected:
    // The stage's load recorded as "load_stage NAME ver V restore R"
    // (answers success) and the system's own actor record.
    void fill_mode_hooks(tavrin::battle::battle_hooks_t& hooks) override;

private:
    tavrin::Interface::port_makers_t makers_;
    std::shared_ptr<tavrin::battle::system_t> system_;
};

}  // namespace battle_kit
