#include "tools/battle_kit/system_harness.h"

#include <memory>
#include <string>

#include "battle/api/script_hooks.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/stage_request.h"

namespace battle_kit {

system_harness_t::system_harness_t(kit_options_t options) : kit(options), makers_(kit.makers()) {
    // The actions of the kit's battles are the program's (the recorder
    // installs them), and their questions to the script go to the harness's
    // Lua state.
    tavrin::battle::install_script_hooks(root.hooks, [this] { return lua; });
}

system_harness_t::~system_harness_t() {
    system_.reset();
}

tavrin::battle::system_setup_t system_harness_t::setup() {
    tavrin::battle::system_setup_t s;
    s.root = &root;
    s.game = &game;
    s.script_host = &host;
    s.makers = &makers_;
    s.floor_size = &floor_size;
    s.skip_enable = &skip_enable;
    s.exclamation = &exclamation;
    s.puppet_accelerator = accelerator;
    s.puppet_random = &puppet_random;
    return s;
}

void system_harness_t::fill_mode_hooks(tavrin::battle::battle_hooks_t& hooks) {
    hooks.load_stage.Set([this](tavrin::battle::state_t&,
                                const tavrin::battle::stage_request_t& request) {
        hook_calls.push_back("load_stage " + request.name + " ver " + std::to_string(request.ver) +
                             " restore " + (request.restore ? "1" : "0"));
        return true;
    });
    // The system's own actor record, as the program fills it.
    hooks.unit_actor_init.Set(
        [](tavrin::battle::state_t& battle, tavrin::battle::unit::unit_t& unit)
            -> std::shared_ptr<tavrin::Interface::unit_actor_init_t> {
            tavrin::battle::system_t* system = battle.mode();
            return system != nullptr ? system->make_unit_actor_init(unit) : nullptr;
        });
}

tavrin::battle::system_t& system_harness_t::make(bool init_flag, bool mp_raised) {
    system_ = tavrin::battle::make_system(setup(), init_flag, mp_raised);
    return *system_;
}

}  // namespace battle_kit
