#pragma once

// The scripted scene's functions of the script API: one signature row per
// function (script/api/binding_frame.h), in the script API's registration
// order (its second run). The rows reach the effect runtime handed to their
// registration, which the Lua state keeps; a state registered without one
// sees no scene (queries answer false, the rest do nothing).

#include <cstdint>
#include <span>

#include "script/api/binding_frame.h"

struct lua_State;

namespace tavrin::effect {

class runtime_t;

// The rows, in registration order: _SceneIsActive, _SceneIsVisible,
// _SceneSetActive, _SceneSetVisible, _SceneRelease, _SceneExec,
// _SceneSetInfo, _SceneSetArea, _SceneSetCamera, _SceneSetFov.
std::span<const api::function_row_t> scene_script_functions();

// Publishes the rows into the global table of `state`; their bodies use
// `runtime`, which must outlive the state's use of them.
void register_scene_script_functions(lua_State* state, runtime_t& runtime);
// The runtime the rows of `state` use; null when none was registered.
runtime_t* script_effect_runtime(lua_State* state);

// The scene type of a script number: truncated toward zero, saturated to
// the signed 32-bit range, NaN 0.
std::int32_t scene_type_of(double value);

}  // namespace tavrin::effect
