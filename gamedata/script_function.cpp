/*
 * Asks the Lua scripts for numbers by calling a global function without arguments. The answer is
 * all or nothing: without a Lua state, after a failed call, or with too few or non-number results,
 * the caller gets no value. The other number functions build on call_script_numbers, which
 * restores the height of the Lua stack.
 */
#include "gamedata/script_function.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <lua.hpp>

#include "script/lua_call.h"
#include "script/script_engine.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {

bool script_state_exists() {
    const ScriptEngine* engine = GetScriptEngine();
    return engine != nullptr && engine->state != nullptr;
}

std::optional<std::vector<double>> call_script_numbers(const char* name, int count) {
    if (!script_state_exists()) {
        return std::nullopt;
    }
    lua_State* state = GetScriptEngine()->state;
    const int top = lua_gettop(state);
    std::optional<std::vector<double>> answer;
    {
        lua::call_t call(state);
        lua_getglobal(state, name);
        const lua::call_result_t result = call.call();
        if (result.success != 0 && result.count >= count) {
            std::vector<double> numbers;
            for (int i = 1; i <= count; ++i) {
                // lua_type is stricter than lua_isnumber, which would also accept a string such as
                // "12". Stopping here leaves the vector short, so the size test below refuses the
                // whole answer.
                if (lua_type(state, result.base + i) != LUA_TNUMBER) {
                    break;
                }
                numbers.push_back(lua_tonumber(state, result.base + i));
            }
            if (numbers.size() == static_cast<std::size_t>(count)) {
                answer = std::move(numbers);
            }
        }
    }
    // Drops whatever is left above the old top, on success and failure alike, once the call
    // object's scope has ended.
    lua_settop(state, top);
    return answer;
}

std::optional<double> call_script_number(const char* name) {
    const std::optional<std::vector<double>> answer = call_script_numbers(name, 1);
    if (!answer) {
        return std::nullopt;
    }
    return answer->front();
}

std::int32_t spirit_init_value() {
    const std::optional<double> answer = call_script_number("SpiritInit");
    if (!answer) {
        return 1;
    }
    return std::max(tdl::truncate_to<std::int32_t>(*answer), 1);
}

}  // namespace tavrin::data
