// The one file of effect/api that reaches the process-wide owners: the
// process's effect runtime, the program's effect test, the scenario layers
// and the script host's registrations.

#include "effect/api/effect_api_install.h"

#include "effect/api/efftest_script.h"
#include "effect/api/scene_script.h"
#include "effect/morvel/effect_morvel_install.h"
#include "effect/runtime/effect_runtime_install.h"
#include "script/host/scenario_link.h"
#include "script/layers/scenario_layers.h"

namespace tavrin::effect {
namespace {

void register_program_scene_functions(lua_State* state) {
    register_scene_script_functions(state, process_runtime());
}

efftest_script_env_t& program_efftest_script_env() {
    static efftest_script_env_t env{morvel::program_efftest(), [](const char16_t* layer_name) {
                                        CaptureScreenLayer(layer_name, nullptr, 0, 1.0);
                                    }};
    return env;
}

void register_program_efftest_functions(lua_State* state) {
    register_efftest_script_functions(state, program_efftest_script_env());
}

}  // namespace

void install_effect_script_functions() {
    AddScriptHostExtensionRegistrar(register_program_scene_functions);
    AddScriptHostExtensionRegistrar(register_program_efftest_functions);
}

}  // namespace tavrin::effect
