/*
 * Opens tolua++ and an empty global module on a Lua state, leaving its stack height unchanged.
 */
#include "script/script_api_open.h"

#include <tolua++.h>
#include <lua.hpp>

int tolua_script_api_open(lua_State* state) {
    const int top = lua_gettop(state);
    tolua_open(state);
    tolua_module(state, nullptr, 0);
    tolua_beginmodule(state, nullptr);
    tolua_endmodule(state);
    lua_settop(state, top);
    return 1;
}
