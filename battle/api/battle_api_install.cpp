// Where the battle's script functions meet the program: the script host's
// registrations, the game data's port for the battle's own function, and
// the root's slots that ask the script engine (the stage rank, the opened
// kotodama and the resources kept between battles) on the program's engine.
// The rules' slots and builders are the battle's assembly's
// (battle/assembly).

#include <lua.hpp>

#include "base/log.h"
#include "base/ports.h"
#include "battle/api/battle_script.h"
#include "battle/api/script_hooks.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "script/gamedata_api/script_bindings.h"
#include "script/host/scenario_link.h"
#include "script/host/script_engine.h"

namespace tavrin::battle {
namespace {

// The maker installed under `Maker`'s port, or null, its absence logged once.
template <class Maker>
Maker* installed_maker(const char* port) {
    Maker* maker = FindPort<Maker>();
    if (maker == nullptr && FirstAbsentUse(Maker::kPortId))
        LogPrintf("error: battle: no maker of the %s port is installed", port);
    return maker;
}

// The program's battles are made with the ports their neighbours install
// in these makers: the HUD's, the actors', the camera's, the sound's and the
// effects' from the port registry; the others are not installed yet, and
// the facade logs each absent port once per battle.
Interface::port_makers_t& program_makers() {
    static Interface::port_makers_t& makers = *new Interface::port_makers_t;
    makers.hud = installed_maker<Interface::hud_maker_t>("hud");
    makers.actors = installed_maker<Interface::actors_maker_t>("actors");
    makers.camera = installed_maker<Interface::camera_maker_t>("camera");
    makers.sound = installed_maker<Interface::sound_maker_t>("sound");
    makers.effects = installed_maker<Interface::effects_maker_t>("effects");
    return makers;
}

// The program's script engine's Lua state; null without one.
lua_State* program_lua_state() {
    ScriptEngine* engine = GetScriptEngine();
    return engine != nullptr ? engine->state : nullptr;
}

void register_program_functions(lua_State* state) {
    register_battle_script_functions(state, program_battle_env(program_makers()));
}

class program_battle_functions_t final : public data::script_battle_port_t {
public:
    lua_CFunction initial_stop_sp() override { return add_initial_stop_sp; }
};

}  // namespace

void install_battle_script_functions() {
    static program_battle_functions_t& port = *new program_battle_functions_t;
    InstallPort<data::script_battle_port_t>(&port);
    AddScriptHostExtensionRegistrar(register_program_functions);
    root_t& root = program_root();
    install_script_hooks(root.hooks, program_lua_state);
    // A battle that goes hands its scene's resources to the engine, which
    // keeps them for the next battle.
    root.hooks.backup_resources.Set([](state_t& battle) {
        if (system_t* system = battle.mode()) {
            backup_resources(*system, program_lua_state());
        }
    });
}

}  // namespace tavrin::battle
