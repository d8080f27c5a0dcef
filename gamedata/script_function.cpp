#include "gamedata/script_function.h"

#include <algorithm>

#include <lua.hpp>

#include "script/lua_call.h"
#include "script/script_engine.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {

std::optional<double> call_script_number(const char* name) {
    const ScriptEngine* engine = GetScriptEngine();
    if (engine == nullptr || engine->state == nullptr) {
        return std::nullopt;
    }
    lua_State* state = engine->state;
    const int top = lua_gettop(state);
    std::optional<double> answer;
    {
        lua::call_t call(state);
        lua_getglobal(state, name);
        const lua::call_result_t result = call.call();
        if (result.success != 0 && result.count >= 1 &&
            lua_type(state, result.base + 1) == LUA_TNUMBER) {
            answer = lua_tonumber(state, result.base + 1);
        }
    }
    lua_settop(state, top);
    return answer;
}

std::int32_t spirit_init_value() {
    const std::optional<double> answer = call_script_number("SpiritInit");
    if (!answer) {
        return 1;
    }
    return std::max(tdl::truncate_to<std::int32_t>(*answer), 1);
}

}  // namespace tavrin::data
