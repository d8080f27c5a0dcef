/*
 * Calls named script functions and runs script text, turning every failure it detects into a log
 * line and a false result. Both entry points clear the shared error count, check the state and
 * stack space, place the message handler below the work, run it in protected mode and restore the
 * stack height. Values cross the border as copies in ScriptValue, so nothing returned to the
 * caller points into Lua. Success also requires that the error count is still 0 at the end.
 */
#include "script/host/script_call.h"

#include <lua.hpp>

#include <cstring>

#include "base/log.h"
#include "platform/codepage.h"
#include "platform/fpu_precision.h"
#include "script/host/script_engine.h"
#include "script/host/script_error.h"

namespace {

// Sizes of the texts of an error line: what was being done, and the report.
constexpr std::size_t kCallingTextBytes = 300;
constexpr std::size_t kErrorTextBytes = 4096;

const char8_t* AsUtf8(const char* text) {
    return reinterpret_cast<const char8_t*>(text);
}

void LogScriptError(const char* what, const char* text) {
    LogPrintfU8(u8"%S : %s : %s", kScriptHostSource, AsUtf8(what), AsUtf8(text));
    // The entry points return false on a nonzero count, so logging through here also marks the run
    // as failed.
    ++ScriptErrorCount();
}

// "calling function<name>", cut to its buffer at a character boundary.
std::string CallingText(const char* name) {
    char8_t text[kCallingTextBytes];
    platform::format_to(text, kCallingTextBytes, u8"calling function<%s>", AsUtf8(name));
    std::size_t length = std::char_traits<char8_t>::length(text);
    std::string result(reinterpret_cast<const char*>(text), length);
    if (length == kCallingTextBytes - 1) {
        while (length > 0 && (static_cast<unsigned char>(result[length]) & 0xC0) == 0x80)
            --length;
        result.resize(length);
    }
    return result;
}

// Reads the global `name` (at the top of the stack) in protected mode: the
// globals table may carry metamethods that raise errors.
int FetchGlobal(lua_State* state) {
    // The name is replaced by the value found, which FetchGlobal then returns as its one result.
    lua_gettable(state, LUA_GLOBALSINDEX);
    return 1;
}

void PushArgument(lua_State* state, const ScriptValue& value) {
    switch (value.type) {
        case ScriptValue::kBoolean:
            lua_pushboolean(state, value.boolean ? 1 : 0);
            break;
        case ScriptValue::kNumber:
            lua_pushnumber(state, value.number);
            break;
        case ScriptValue::kString:
            // The explicit length keeps zero bytes inside the text.
            lua_pushlstring(state, value.text.data(), value.text.size());
            break;
        default:
            lua_pushnil(state);
            break;
    }
}

ScriptValue ReadResult(lua_State* state, int index) {
    ScriptValue value;
    // Testing the type first keeps a number a number, since lua_tolstring would convert it on the
    // stack. Tables, functions and other kinds leave the value as it was default-made.
    switch (lua_type(state, index)) {
        case LUA_TBOOLEAN:
            value.type = ScriptValue::kBoolean;
            value.boolean = lua_toboolean(state, index) != 0;
            break;
        case LUA_TNUMBER:
            value.type = ScriptValue::kNumber;
            value.number = lua_tonumber(state, index);
            break;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(state, index, &length);
            value.type = ScriptValue::kString;
            // The text is copied because Lua may free its string once the value has left the
            // stack.
            value.text.assign(text, length);
            break;
        }
        default:
            break;
    }
    return value;
}

void PushErrorHandler(lua_State* state, const ScriptEngine& engine) {
    // One value is pushed in either case, so the stack layout is the same with and without a
    // handler; with the nil, callers pass 0 to lua_pcall instead of this slot.
    if (engine.error_handler)
        lua_pushcfunction(state, engine.error_handler);
    else
        lua_pushnil(state);
}

}  // namespace

void ScriptValueList::AddString(std::string_view utf8) {
    ScriptValue value;
    value.type = ScriptValue::kString;
    value.text.assign(utf8);
    values.push_back(std::move(value));
}

void ScriptValueList::AddNumber(double number) {
    ScriptValue value;
    value.type = ScriptValue::kNumber;
    value.number = number;
    values.push_back(std::move(value));
}

void ScriptValueList::AddBoolean(bool boolean) {
    ScriptValue value;
    value.type = ScriptValue::kBoolean;
    value.boolean = boolean;
    values.push_back(std::move(value));
}

const char* ScriptValueList::StringAt(std::size_t i) const {
    // Numbers are not converted: a wrong type gives null just as an index past the end does. The
    // pointer returned below belongs to the list and lasts only until that entry is changed or
    // removed.
    if (i >= values.size() || values[i].type != ScriptValue::kString)
        return nullptr;
    return values[i].text.c_str();
}

bool CallScriptFunction(ScriptEngine* engine, const char* name, ScriptValueList* results,
                        int result_count, const ScriptValueList* args) {
    ScriptErrorCount() = 0;
    if (!name)
        name = "";
    lua_State* state = engine ? engine->state : nullptr;
    if (!state) {
        LogScriptError(CallingText(name).c_str(), "no Lua state.");
        return false;
    }
    // A negative count would reach lua_pcall as a request for all results (LUA_MULTRET is -1), and
    // the reading loop below needs a fixed number.
    if (result_count < 0)
        result_count = 0;
    const int top = lua_gettop(state);
    const int argument_count = args ? static_cast<int>(args->values.size()) : 0;
    // The four extra slots cover the handler and the function, and before that the lookup function
    // with its name.
    if (!lua_checkstack(state, argument_count + result_count + 4)) {
        LogScriptError(CallingText(name).c_str(), "stack overflow.");
        return false;
    }
    PushErrorHandler(state, *engine);
    const int handler = lua_gettop(state);

    lua_pushcfunction(state, FetchGlobal);
    lua_pushstring(state, name);
    // The lookup runs without the message handler. An error raised in it and a global that is no
    // function are logged alike, and the error's own text is dropped.
    if (lua_pcall(state, 1, 1, 0) != 0 || !lua_isfunction(state, -1)) {
        LogScriptError(CallingText(name).c_str(), "the function not found.");
        lua_settop(state, top);
        return false;
    }

    int status = 0;
    {
        // The guard's block covers pushing the arguments and the call, and ends before errors are
        // formatted or results read.
        const platform::fpu_precision_53 precision;
        if (args) {
            for (const ScriptValue& value : args->values)
                PushArgument(state, value);
        }
        status =
            lua_pcall(state, argument_count, result_count, engine->error_handler ? handler : 0);
    }
    if (status != 0) {
        char text[kErrorTextBytes];
        // The error value is still on the stack here, so the report has to be made before
        // lua_settop drops it.
        FormatScriptError(state, text, sizeof text, status);
        LogScriptError(CallingText(name).c_str(), text);
        lua_settop(state, top);
        return false;
    }
    if (results) {
        // lua_pcall pads or cuts to exactly result_count values. For three results the loop reads
        // -3, -2 and -1, which keeps the order of return, and adds them after whatever the list
        // already holds.
        for (int i = result_count; i > 0; --i)
            results->values.push_back(ReadResult(state, -i));
    }
    lua_settop(state, top);
    // The call itself may have finished and its results been added, yet an error counted meanwhile
    // still makes this false.
    return ScriptErrorCount() == 0;
}

bool RunScriptChunk(ScriptEngine* engine, const char* text, std::size_t size,
                    const char16_t* chunk_name) {
    ScriptErrorCount() = 0;
    lua_State* state = engine ? engine->state : nullptr;
    if (!state) {
        LogScriptError("loading buffer", "no Lua state.");
        return false;
    }
    const int top = lua_gettop(state);
    if (!lua_checkstack(state, 4)) {
        LogScriptError("loading buffer", "stack overflow.");
        return false;
    }
    PushErrorHandler(state, *engine);
    const int handler = lua_gettop(state);

    // A script's chunk is named as a file source ("@" and its path), as a path
    // that begins with the language placeholder is: Lua's messages and the
    // call-stack trace then show the script's file rather than its first line.
    std::string name;
    if (chunk_name) {
        name = platform::utf16_to_utf8(chunk_name).value_or(std::string());
        // A path a/b.lua becomes @a/b.lua, and one that already starts with @ is kept. The test
        // for empty comes first because name[0] is no real character then; a name that cannot be
        // converted ends up as a bare @.
        if (name.empty() || name[0] != '@')
            name.insert(name.begin(), '@');
    }
    // Null text is loaded as an empty chunk whatever the size says; it compiles and does nothing.
    // Loading only compiles, so on failure below no line of the script has run.
    int status = luaL_loadbuffer(state, text ? text : "", text ? size : 0,
                                 chunk_name ? name.c_str() : nullptr);
    if (status != 0) {
        char message[kErrorTextBytes];
        FormatScriptError(state, message, sizeof message, status);
        LogScriptError("loading buffer", message);
        lua_settop(state, top);
        return false;
    }
    {
        const platform::fpu_precision_53 precision;
        // The chunk gets no arguments and its return values are discarded. On failure, whatever it
        // had already changed in the state stays changed.
        status = lua_pcall(state, 0, 0, engine->error_handler ? handler : 0);
    }
    if (status != 0) {
        char message[kErrorTextBytes];
        FormatScriptError(state, message, sizeof message, status);
        LogScriptError("executing buffer", message);
        lua_settop(state, top);
        return false;
    }
    lua_settop(state, top);
    return ScriptErrorCount() == 0;
}
