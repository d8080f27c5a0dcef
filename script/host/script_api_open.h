#pragma once

// The script API's registration hook. The API (script/api) sits above the
// engine, so it installs its entry point here; the engine then calls it once
// for every state it creates, after the host libraries. Without one installed
// the states have the host libraries only.

struct lua_State;

using ScriptApiOpener = int (*)(lua_State* state);

void SetScriptApiOpener(ScriptApiOpener opener);
ScriptApiOpener GetScriptApiOpener();
