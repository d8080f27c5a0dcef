#pragma once

// The entry point of the script API's registration. The game functions are
// published later; until then the entry point opens the tolua++ support and
// an empty API module, so states are built the same way they will be.

struct lua_State;

int tolua_script_api_open(lua_State* state);
