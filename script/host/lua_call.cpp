/*
 * Runs Lua functions from native code in protected mode and keeps the stack height predictable
 * around them. A call_t remembers the height at its making, the caller pushes a function and its
 * arguments above that, and the call turns them into a call_result_t whose values the caller must
 * take off the stack. From then on the call_t has no base, so its destructor leaves the results
 * alone. The free functions put the stack back themselves.
 */
#include "script/host/lua_call.h"

#include <lua.hpp>

#include "platform/fpu_precision.h"
#include "script/host/script_engine.h"

namespace tavrin::lua {

stack_index_t::stack_index_t(lua_State* s, int i) : state(s), index(i) {
    // Pseudo-indices such as LUA_REGISTRYINDEX lie below this range and must stay as they are.
    // With five values on the stack, -2 becomes 5 + 1 - 2 = 4.
    if (i >= -9999 && i <= -1)
        index = lua_gettop(s) + 1 + i;
}

void stack_index_t::restore() const {
    lua_settop(state, index);
}

call_t::call_t(lua_State* state) : state_(state), base_(lua_gettop(state)) {}

call_t::~call_t() {
    if (base_ >= 0)
        lua_settop(state_, base_);
}

call_result_t call_t::call_if_present(bool tolerate_missing) {
    // If nothing was pushed, the slot holds no value, which is not the same as nil, so the test
    // fails and call reports the error.
    if (tolerate_missing && base_ >= 0 && lua_isnil(state_, base_ + 1)) {
        lua_settop(state_, base_);
        call_result_t result;
        result.state = state_;
        result.base = base_;
        result.success = 1;
        base_ = -1;
        return result;
    }
    return call();
}

call_result_t call_t::call() {
    call_result_t result;
    result.state = state_;
    if (base_ < 0) {
        // Called twice: there is no function any more.
        result.base = lua_gettop(state_);
        return result;
    }
    const int base = base_;
    // The nil gives lua_pcall something to fail on, so a missing function ends as an ordinary
    // error result.
    if (lua_gettop(state_) <= base)
        lua_pushnil(state_);  // no function
    int handler = 0;
    const ScriptEngine* engine = GetScriptEngine();
    if (engine && engine->error_handler && lua_checkstack(state_, 1)) {
        lua_pushcfunction(state_, engine->error_handler);
        lua_insert(state_, base + 1);
        handler = base + 1;
    }
    // With base 2 and a handler, the handler sits at 3 and the function at 4; a top of 6 then
    // means 6 - 4 = 2 arguments.
    const int function = base + 1 + (handler ? 1 : 0);
    int status = 0;
    {
        const platform::fpu_precision_53 precision;
        status = lua_pcall(state_, lua_gettop(state_) - function, LUA_MULTRET, handler);
    }
    // The handler lies below the results and must go before they are counted, or they would not
    // begin at base + 1.
    if (handler)
        lua_remove(state_, handler);
    result.base = base;
    result.count = lua_gettop(state_) - base;
    result.success = status == 0 ? 1 : 0;
    base_ = -1;
    return result;
}

namespace {

// Sets the stack back to the height it had when made.
class StackGuard {
public:
    explicit StackGuard(lua_State* state) : state_(state), top_(lua_gettop(state)) {}
    ~StackGuard() { lua_settop(state_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    int top() const { return top_; }

private:
    lua_State* state_;
    int top_;
};

// The marker: the address of bind_once itself.
void* Marker() {
    return reinterpret_cast<void*>(&bind_once);
}

}  // namespace

void bind_once(lua_State* state, const char* key, registration_t registration) {
    if (!state || !key)
        return;
    const int top = lua_gettop(state);
    // Raw access: a metatable on the globals table must not run here.
    lua_pushstring(state, key);
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (lua_type(state, -1) == LUA_TLIGHTUSERDATA && lua_touserdata(state, -1) == Marker()) {
        lua_settop(state, top);
        return;
    }
    // The marker is written before the registration runs, so a nested bind_once with the same key
    // returns at once.
    lua_pushstring(state, key);
    lua_pushlightuserdata(state, Marker());
    lua_rawset(state, LUA_GLOBALSINDEX);
    lua_settop(state, top);
    if (registration)
        registration(state);
}

bool call_table_function(lua_State* state, int (*handler)(lua_State*), const char* table,
                         const char* key) {
    StackGuard guard(state);
    if (!lua_checkstack(state, 4))
        return false;
    lua_getglobal(state, table);
    if (!lua_istable(state, -1))
        return false;
    lua_getfield(state, -1, key);
    if (!lua_isfunction(state, -1))
        return false;
    // At a height of 5 the table lands at 6; a handler is then inserted at 7 and moves the
    // function to 8.
    const int table_index = guard.top() + 1;
    int handler_index = 0;
    if (handler) {
        lua_pushcclosure(state, handler, 0);
        lua_insert(state, table_index + 1);
        handler_index = table_index + 1;
    }
    if (lua_pcall(state, 0, LUA_MULTRET, handler_index) != 0)
        return false;
    if (handler_index != 0)
        lua_remove(state, handler_index);
    // The results lie above the table; only the function's own last value
    // counts, so a function that returns nothing answered no.
    return lua_gettop(state) > table_index && lua_toboolean(state, -1) != 0;
}

}  // namespace tavrin::lua
