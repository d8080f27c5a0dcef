#pragma once

// The effect test's functions of the script API: one signature row per
// function (script/api/binding_frame.h), in the script API's registration
// order (its third run). The rows reach the effect test's owner handed to
// their registration, which the Lua state keeps; a state registered without
// one sees no effect test (queries answer false, the rest do nothing).

#include <functional>
#include <span>

#include "script/api/binding_frame.h"

struct lua_State;

namespace tavrin::morvel {
struct efftest_env_t;
}

namespace tavrin::effect {

// What the rows work on: the effect test's owner and the capture of the
// back buffer into the scenario layer of a name (scale 1).
struct efftest_script_env_t {
    morvel::efftest_env_t& test;
    std::function<void(const char16_t* layer_name)> capture;
};

// The rows, in registration order: EFFTEST_SetEnable, EFFTEST_Release,
// EFFTEST_Capture, EFFTEST_Begin, EFFTEST_Create, _EFFTEST_AddObject.
std::span<const api::function_row_t> efftest_script_functions();

// Publishes the rows into the global table of `state`; their bodies use
// `env`, which must outlive the state's use of them.
void register_efftest_script_functions(lua_State* state, efftest_script_env_t& env);
// The owner the rows of `state` use; null when none was registered.
efftest_script_env_t* script_efftest_env(lua_State* state);

}  // namespace tavrin::effect
