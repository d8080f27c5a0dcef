// Where the battle's script functions meet the program: the script host's
// registrations and the game data's port for the battle's own function.
// The bindings only: the rules' slots and builders are the battle's
// assembly's (battle/assembly).

#include <lua.hpp>

#include "base/log.h"
#include "base/ports.h"
#include "battle/api/battle_script.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/presentation/interface/port_makers.h"
#include "script/gamedata_api/script_bindings.h"
#include "script/host/scenario_link.h"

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
}

}  // namespace tavrin::battle
