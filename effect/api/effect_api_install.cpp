// The one file of effect/api that reaches the process-wide owners: the
// process's effect runtime and the script host's registrations.

#include "effect/api/effect_api_install.h"

#include "effect/api/scene_script.h"
#include "effect/runtime/effect_runtime_install.h"
#include "script/host/scenario_link.h"

namespace tavrin::effect {
namespace {

void register_program_scene_functions(lua_State* state) {
    register_scene_script_functions(state, process_runtime());
}

}  // namespace

void install_effect_script_functions() {
    AddScriptHostExtensionRegistrar(register_program_scene_functions);
}

}  // namespace tavrin::effect
