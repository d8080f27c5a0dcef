/*
 * Stands in for the battle screen by reacting to input moments alone. The hooks installed at the
 * end make the root build the screen, which is then registered with the system's inputters, owner
 * list and life list. From there each input call saves if asked and checks whether the battle is
 * over, while is_idle tells the root whether work is left.
 */
#include "battle/kit/headless_screen.h"

#include "battle/globals.h"
#include "battle/hooks.h"
#include "battle/interface/implement.h"
#include "battle/interface/interface.h"
#include "battle/party/life_cycle.h"
#include "battle/root.h"
#include "battle/system.h"
#include "battle/unit/kinds/player_unit.h"
#include "core/driver.h"
#include "gamedata/saved_state.h"

namespace battle_kit {

namespace battle = tavrin::battle;

headless_screen_t::headless_screen_t(battle::system_t& system, battle::battle_env_t& env,
                                     std::vector<std::string>* log)
    : system_(system), env_(env), log_(log) {}

void headless_screen_t::note(const std::string& line) {
    if (log_ != nullptr) {
        log_->push_back(line);
    }
}

void headless_screen_t::input(tavrin::inputter::state_t& state) {
    static_cast<void>(state);
    ++moments;
    // The quick save the start (or a floor change) asked for.
    if (env_.root.globals.kept.quick_save_pending) {
        note("quick save");
        battle::save_progress(env_, true, true);
    }
    // The end rules: a result ends the screen; so does a battle that has no
    // player any more, quietly.
    const std::int32_t result = tavrin::data::latest_result().result;
    // Checked after the save, so a save pending at the moment of the result is still taken. The
    // return keeps one ending from being noted twice.
    if (result != -1) {
        note("end result " + std::to_string(result));
        suicide();
        return;
    }
    if (system_.get_player() == nullptr) {
        note("end no player");
        suicide();
    }
}

bool headless_screen_t::is_idle() const {
    // A pending save is handled only in input, so the screen still needs another moment.
    if (env_.root.globals.kept.quick_save_pending) {
        return false;
    }
    const tavrin::Interface::interface_t* facade = system_.interface_view;
    if (facade == nullptr) {
        return true;
    }
    const auto& main = facade->state()->main_container();
    // No main container counts as idle; otherwise first_alive() decides.
    return main == nullptr || main->detail()->first_alive();
}

std::shared_ptr<battle::main_t> make_headless_screen(battle::system_t& system,
                                                     battle::battle_env_t& env,
                                                     std::vector<std::string>* log) {
    auto screen = std::make_shared<headless_screen_t>(system, env, log);
    system.inputters().push_back(std::shared_ptr<tavrin::inputter::node_t>(screen));
    tavrin::suicider::attach(system.owned_nodes, screen);
    // Only a weak reference, so this list does not keep the screen alive.
    system.life.push_back(std::weak_ptr<void>(screen));
    if (log != nullptr) {
        log->push_back("screen made");
    }
    return screen;
}

void headless_screen_hooks(battle::root_t& root, battle::battle_env_t& env,
                           std::vector<std::string>* log) {
    root.hooks.make_main.Clear();
    // Captures env by reference and log as a pointer: both must outlive the hook.
    root.hooks.make_main.Set(
        [&env, log](battle::system_t& system) { return make_headless_screen(system, env, log); });
    root.hooks.screen_is_idle.Clear();
    root.hooks.screen_is_idle.Set([](battle::main_t& screen) { return screen.is_idle(); });
}

}  // namespace battle_kit
