/*
 * Makes a battle system out of parts the harness itself holds and logs the hooks the system calls
 * as lines of text, in call order. setup() gathers pointers to those parts and make() builds the
 * system from them. make() does not fill the hooks, so a test that wants the log calls
 * fill_hooks() itself.
 */
#include "battle/kit/system_harness.h"

#include "battle/kit/visibility_hooks.h"

namespace battle_kit {

// makers_ is taken from kit, so kit must stay declared before it.
system_harness_t::system_harness_t(kit_options_t options) : kit(options), makers_(kit.makers()) {}

system_harness_t::~system_harness_t() {
    // The system was built on pointers to the harness's members, so it goes before any of them.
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
    s.puppet_accelerator = accelerator;
    return s;
}

void system_harness_t::fill_hooks() {
    auto& hooks = root.hooks;
    hooks.load_stage.Set([this](tavrin::battle::system_t&,
                                const tavrin::battle::stage_request_t& request) {
        // A request named "cave" with ver 2 and restore set logs "load_stage cave ver 2 restore
        // 1".
        hook_calls.push_back("load_stage " + request.name + " ver " + std::to_string(request.ver) +
                             " restore " + (request.restore ? "1" : "0"));
        return true;
    });
    hooks.save_follow_up.Set([this] { hook_calls.push_back("save_follow_up"); });
    hooks.make_main.Set([this](tavrin::battle::system_t&) {
        // Logs the call and hands back an empty pointer, so no main object comes from this hook.
        hook_calls.push_back("make_main");
        return std::shared_ptr<tavrin::battle::main_t>();
    });
    hooks.floor_start.Set([this](tavrin::battle::system_t&, std::int32_t cell) {
        hook_calls.push_back("floor_start " + std::to_string(cell));
    });
    hooks.hide_operation_guide.Set([this] { hook_calls.push_back("hide_operation_guide"); });
    hooks.backup_resources.Set(
        [this](tavrin::battle::system_t&) { hook_calls.push_back("backup_resources"); });
    hooks.screen_is_idle.Set([this](tavrin::battle::main_t&) {
        hook_calls.push_back("screen_is_idle");
        return false;
    });
    fill_visibility_hooks(hooks, &hook_calls);
    hooks.register_player_controller.Set([this](tavrin::battle::unit::player_unit_t&) {
        hook_calls.push_back("register_player_controller");
    });
}

tavrin::battle::system_t& system_harness_t::make(bool init_flag, bool mp_raised) {
    // On a second call the new system is built before the old one is released; references returned
    // earlier then dangle.
    system_ = tavrin::battle::make_system(setup(), init_flag, mp_raised);
    return *system_;
}

}  // namespace battle_kit
