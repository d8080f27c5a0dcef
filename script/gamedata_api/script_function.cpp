/*
 * Lets the game data call a global Lua function by name, without arguments, and read its results
 * back as numbers. The answer is all or nothing: a missing script state, a failed call, too few
 * results or a result of another type gives no value. Installing puts these calls behind the game
 * data's port, so that side needs no knowledge of Lua.
 */
#include "script/gamedata_api/script_function.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "gamedata/common/script_numbers.h"
#include "script/host/lua_call.h"
#include "script/host/script_engine.h"

namespace tavrin::data {
namespace {

bool StateExists() {
    const ScriptEngine* engine = GetScriptEngine();
    return engine != nullptr && engine->state != nullptr;
}

std::optional<std::vector<double>> CallNumbers(const char* name, int count) {
    if (!StateExists()) {
        return std::nullopt;
    }
    lua_State* state = GetScriptEngine()->state;
    // Remembered so that the results, or whatever a failed call leaves behind, can be dropped at
    // the end.
    const int top = lua_gettop(state);
    std::optional<std::vector<double>> answer;
    {
        lua::call_t call(state);
        lua_getglobal(state, name);
        const lua::call_result_t result = call.call();
        // Extra results are allowed and ignored.
        if (result.success != 0 && result.count >= count) {
            std::vector<double> numbers;
            for (int i = 1; i <= count; ++i) {
                // Numeric strings are refused too. Stopping early leaves the list short, and the
                // size test below then rejects it.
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
    // Runs after the call object's scope has closed and after the numbers were copied out, since
    // it removes the results from the stack.
    lua_settop(state, top);
    return answer;
}

class script_calls_t final : public script_calls_port_t {
public:
    bool state_exists() override { return StateExists(); }
    std::optional<std::vector<double>> numbers(const char* name, int count) override {
        return CallNumbers(name, count);
    }
};

}  // namespace

void install_script_calls() {
    static script_calls_t calls;
    InstallPort<script_calls_port_t>(&calls);
}

}  // namespace tavrin::data
