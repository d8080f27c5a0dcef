#pragma once

// Lua chunks run in tests of script functions.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

namespace script_testing {

// Runs `chunk` as `return show(<chunk>)`: the text `show` makes of the
// values, or "error: <message>" without the calling chunk's position.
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

// Runs `chunk`; "" when it succeeded, else the error text.
inline std::string RunChunk(lua_State* state, const std::string& chunk) {
    std::string error;
    if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
        const char* text = lua_tostring(state, -1);
        error = text != nullptr ? text : "(not a text)";
        lua_pop(state, 1);
    }
    return error;
}

// The one result of `chunk` (an expression) through tostring.
inline std::string EvalString(lua_State* state, const std::string& chunk) {
    EXPECT_EQ(RunChunk(state, "result_ = tostring(" + chunk + ")"), "") << chunk;
    lua_getglobal(state, "result_");
    std::string out = lua_tostring(state, -1) ? lua_tostring(state, -1) : "(none)";
    lua_pop(state, 1);
    return out;
}

// The value of `expression` through tostring, or "error: <message>".
inline std::string EvalOrError(lua_State* state, const std::string& expression) {
    const std::string error = RunChunk(state, "result_ = tostring(" + expression + ")");
    if (!error.empty())
        return "error: " + error;
    lua_getglobal(state, "result_");
    std::string out = lua_tostring(state, -1) ? lua_tostring(state, -1) : "(none)";
    lua_pop(state, 1);
    return out;
}

}  // namespace script_testing
