#pragma once

// Runs a Lua chunk as `return show(<chunk>)` in tests of script functions:
// the text `show` makes of the values, or "error: <message>" without the
// calling chunk's position.

#include <cstddef>
#include <string>

#include <lua.hpp>

namespace script_testing {

inline std::string EvalShown(lua_State* state, const std::string& chunk) {
    lua_settop(state, 0);
    if (luaL_loadstring(state, ("return show(" + chunk + ")").c_str()) != 0 ||
        lua_pcall(state, 0, 1, 0) != 0) {
        std::string message = lua_tostring(state, -1) ? lua_tostring(state, -1) : "?";
        if (const std::size_t at = message.find("]:1: "); at != std::string::npos)
            message.erase(0, at + 5);
        return "error: " + message;
    }
    const char* text = lua_tostring(state, -1);
    return text ? text : "?";
}

}  // namespace script_testing
