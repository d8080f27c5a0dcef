#pragma once

// Lua states for script API tests, made as the script host makes them
// (standard libraries, the host's own functions, then the API): either in the
// program's engine (InitScriptEngine, for bindings that need it) or in a
// standalone engine record that is not the program's.

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "script/api/script_api.h"
#include "script/host/script_engine.h"
#include "script/script_fixture.h"

namespace api_testing {

class ApiTest : public script_testing::ScriptTest {
protected:
    ApiTest() {
        tavrin::api::InstallScriptApi();
        CreateLuaState(standalone_);
    }
    ~ApiTest() override { ResetScriptEngine(standalone_); }

    // The state of the standalone engine (GetScriptEngine() stays null).
    lua_State* L() const { return standalone_.state; }

    // Runs `chunk`; "" when it succeeded, else the error value as text.
    static std::string ErrorOf(lua_State* state, const std::string& chunk) {
        const int top = lua_gettop(state);
        std::string error;
        if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
            const char* text = lua_tostring(state, -1);
            error = text != nullptr ? text : "(not a text)";
        }
        lua_settop(state, top);
        return error;
    }
    std::string ErrorOf(const std::string& chunk) const { return ErrorOf(L(), chunk); }

    // Runs `chunk` ("return ..."), expecting success, and gives its one result
    // as text (tostring).
    static std::string Eval(lua_State* state, const std::string& chunk) {
        const int top = lua_gettop(state);
        std::string result = "(failed)";
        if (luaL_loadstring(state, chunk.c_str()) == 0 && lua_pcall(state, 0, 1, 0) == 0) {
            lua_getglobal(state, "tostring");
            lua_insert(state, -2);
            lua_call(state, 1, 1);
            result = lua_tostring(state, -1);
        } else {
            ADD_FAILURE() << chunk << ": " << lua_tostring(state, -1);
        }
        lua_settop(state, top);
        return result;
    }
    std::string Eval(const std::string& chunk) const { return Eval(L(), chunk); }

    // The argument error text of the frame.
    static std::string ArgumentError(const std::string& function, int position,
                                     const std::string& found, const std::string& expected) {
        return "error in function '" + function + "'.\n     argument #" + std::to_string(position) +
               " is '" + found + "'; '" + expected + "' expected.\n";
    }

private:
    ScriptEngine standalone_;
};

}  // namespace api_testing
