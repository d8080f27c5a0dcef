#pragma once

// The script API: the game functions, user types and constants that scenario
// scripts call. Installed into the script engine, it is published into every
// Lua state the engine creates.

struct lua_State;

// Opens the tolua++ support for `state` and publishes the game functions, the
// user types, the record class USERICONINF, the constants and the read-only
// variable QuietNaN into its global table. Returns 1.
int tolua_script_api_open(lua_State* state);

namespace tavrin::api {

// Makes the engine publish the API into the states it creates from now on.
void InstallScriptApi();

// Installs the scenario engine: its process hook and script-step link, the
// shell's script hooks, the host extension functions and the engine's side
// of the scenario text bindings.
void InstallScenarioEngine();

}  // namespace tavrin::api
