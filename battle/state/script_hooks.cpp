/*
 * Calls a global script function with one integer and hands its results out in a movable holder.
 * Both queries share one helper and differ only in the function name. The results stay on the Lua
 * stack, readable only while the holder keeps them.
 */
#include "battle/state/script_hooks.h"

#include <utility>

#include <lua.hpp>

#include "script/host/lua_call.h"

namespace tavrin::battle {
namespace {

script_result_t call_hook(lua_State* state, const char* name, std::int32_t argument) {
    if (state == nullptr) {
        return {};
    }
    lua::call_t call(state);
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    lua_pushinteger(state, argument);
    const lua::call_result_t result = call.call();
    return script_result_t(result.state, result.base, result.count, result.success != 0);
}

}  // namespace

script_result_t::~script_result_t() {
    release();
}

// The source loses its state, so only the new holder resets the stack.
script_result_t::script_result_t(script_result_t&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)),
      index_(std::exchange(other.index_, 0)),
      count_(std::exchange(other.count_, 0)),
      success_(std::exchange(other.success_, false)) {}

script_result_t& script_result_t::operator=(script_result_t&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::exchange(other.state_, nullptr);
        index_ = std::exchange(other.index_, 0);
        count_ = std::exchange(other.count_, 0);
        success_ = std::exchange(other.success_, false);
    }
    return *this;
}

void script_result_t::release() {
    // With index 3 and two results, those sit at 4 and 5 and both go here, along with anything
    // pushed later; holders on one state must therefore go in reverse order.
    if (state_ != nullptr && index_ >= 0) {
        lua_settop(state_, index_);
    }
    state_ = nullptr;
}

std::optional<double> script_result_t::first_number() const {
    // lua_tonumber would also convert a string such as "10"; the type check turns it away.
    if (state_ == nullptr || !success_ || count_ < 1 ||
        lua_type(state_, index_ + 1) != LUA_TNUMBER) {
        return std::nullopt;
    }
    return lua_tonumber(state_, index_ + 1);
}

script_result_t get_stage_rank(lua_State* state, std::int32_t stage_id) {
    return call_hook(state, "BTL_GetStageRank", stage_id);
}

script_result_t get_opened_kotodama(lua_State* state, std::int32_t family_id) {
    return call_hook(state, "BTL_GetOpenedKotodama", family_id);
}

}  // namespace tavrin::battle
