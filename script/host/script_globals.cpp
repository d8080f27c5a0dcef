/*
 * Two C functions that Lua code calls, one for log output and one for running coroutines.
 * ScriptPrint sends its arguments to the log piece by piece and then ends the line.
 * ScriptCoroutineResume moves the arguments to the coroutine's stack, runs it and moves the
 * results back. On failure it builds the report from the coroutine's own frames, which Lua 5.1
 * leaves in place after an error.
 */
#include "script/host/script_globals.h"

#include <lua.hpp>

#include <string>
#include <string_view>

#include "base/log.h"
#include "platform/codepage.h"
#include "platform/fpu_precision.h"
#include "script/host/script_error.h"

int ScriptPrint(lua_State* state) {
    const platform::fpu_precision_53 precision;
    const int count = lua_gettop(state);
    lua_checkstack(state, 3);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            WriteLogText(u"\t", false);
        // Looked up again for each argument, so a script's replacement of the global takes effect.
        lua_getglobal(state, "tostring");
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        if (text && length > 0) {
            const std::u16string wide =
                platform::utf8_to_utf16(std::string_view(text, length)).value_or(std::u16string());
            if (!wide.empty())
                WriteLogText(wide.c_str(), false);
        }
        lua_pop(state, 1);
    }
    WriteLogText(nullptr, true);
    return 0;
}

namespace {

enum CoroutineStatus { kRunning, kSuspended, kNormal, kDead };
constexpr const char* kStatusNames[] = {"running", "suspended", "normal", "dead"};

CoroutineStatus StatusOf(lua_State* state, lua_State* coroutine) {
    if (state == coroutine)
        return kRunning;
    switch (lua_status(coroutine)) {
        case LUA_YIELD:
            return kSuspended;
        case 0: {
            lua_Debug ar;
            // Status 0 with an active frame means the coroutine has itself resumed another one and
            // waits for it.
            if (lua_getstack(coroutine, 0, &ar) > 0)
                return kNormal;
            // A finished coroutine has had its results moved out, so nothing is left on its stack.
            if (lua_gettop(coroutine) == 0)
                return kDead;
            return kSuspended;  // it has its function but never ran
        }
        default:
            return kDead;
    }
}

}  // namespace

int ScriptCoroutineResume(lua_State* state) {
    lua_State* coroutine = lua_tothread(state, 1);
    luaL_argcheck(state, coroutine, 1, "coroutine expected");
    const int argument_count = lua_gettop(state) - 1;
    if (!lua_checkstack(coroutine, argument_count))
        luaL_error(state, "too many arguments to resume");
    const CoroutineStatus status = StatusOf(state, coroutine);
    if (status != kSuspended) {
        lua_pushboolean(state, 0);
        lua_pushfstring(state, "cannot resume %s coroutine", kStatusNames[status]);
        return 2;
    }
    lua_xmove(state, coroutine, argument_count);
    // Carries the C call depth over, so nested resumes still count towards Lua's limit.
    lua_setlevel(state, coroutine);
    const int result = lua_resume(coroutine, argument_count);
    if (result == 0 || result == LUA_YIELD) {
        // After yield(7, 8) this is 2, and Lua receives three values: true, 7, 8.
        const int result_count = lua_gettop(coroutine);
        if (!lua_checkstack(state, result_count + 1))
            luaL_error(state, "too many results to resume");
        lua_pushboolean(state, 1);
        lua_xmove(coroutine, state, result_count);
        return result_count + 1;
    }
    // BuildScriptErrorReport reads the message from the top of `state`, so it must be moved there
    // first.
    lua_xmove(coroutine, state, 1);  // the error value
    const std::string report = BuildScriptErrorReport(state, coroutine);
    lua_pop(state, 1);
    lua_pushboolean(state, 0);
    lua_pushlstring(state, report.data(), report.size());
    return 2;
}
