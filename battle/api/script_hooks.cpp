/*
 * Asks global Lua functions for single numbers and parks shared resources in a Lua global between
 * battles. A slot filled by install_script_hooks fetches the Lua state, call_hook runs the named
 * function, and first_number copies the value out while the temporary script_result_t still holds
 * its place on the stack. backup_resources and drop_kept_resources share that one global: the
 * first fills it, the second empties it.
 */
#include "battle/api/script_hooks.h"

#include <memory>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "battle/mode/life/life_cycle.h"
#include "battle/state/data/hooks.h"
#include "script/host/lua_call.h"
#include "script/host/lua_userdata.h"

namespace tavrin::battle {
namespace {

constexpr char backup_global[] = "btl_backuped_resource";

// The shared 3D resources the script engine keeps between battles.
class btl_backuped_resource_t final : public lua::full_userdata_t {
public:
    explicit btl_backuped_resource_t(std::vector<std::shared_ptr<void>> kept)
        : kept_(std::move(kept)) {}
    // Adds no methods: the userdata exists only to keep kept_ alive for as long as Lua holds it.
    void fill_method_table(lua_State*, int, int, int) override {}

private:
    std::vector<std::shared_ptr<void>> kept_;
};

script_result_t call_hook(lua_State* state, const char* name, std::int32_t argument) {
    if (state == nullptr) {
        return {};
    }
    lua::call_t call(state);
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    lua_pushinteger(state, argument);
    const lua::call_result_t result = call.call();
    // The base is the stack height under the results: with base 3 and count 1 the value sits at
    // index 4, and release sets the top back to 3.
    return script_result_t(result.state, result.base, result.count, result.success != 0);
}

}  // namespace

script_result_t::~script_result_t() {
    release();
}

// The source loses its state, so only one holder ever resets the stack for a call.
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

// lua_settop also drops whatever was pushed later, so holders on one stack must go in reverse
// order of their calls. Clearing state_ makes a second release do nothing.
void script_result_t::release() {
    if (state_ != nullptr && index_ >= 0) {
        lua_settop(state_, index_);
    }
    state_ = nullptr;
}

std::optional<double> script_result_t::first_number() const {
    // The type test is strict: a numeric string such as "5" gives no value.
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

void backup_resources(system_t& system, lua_State* state) {
    // 1-3.
    std::vector<std::shared_ptr<void>> kept = collect_kept_resources(system);
    // 4.
    if (state != nullptr) {
        auto holder = std::make_shared<btl_backuped_resource_t>(std::move(kept));
        holder->push(state);
        lua_setfield(state, LUA_GLOBALSINDEX, backup_global);
    }
    // 5. The local vector goes here.
}

void drop_kept_resources(lua_State* state) {
    if (state == nullptr) {
        return;
    }
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, backup_global);
    // Clearing the global only makes the userdata unreachable; the collection is what finalizes
    // it.
    lua_gc(state, LUA_GCCOLLECT, 0);
}

void install_script_hooks(battle_hooks_t& hooks, std::function<lua_State*()> state) {
    hooks.script_stage_rank.Set([state](std::int32_t stage_id) {
        return get_stage_rank(state ? state() : nullptr, stage_id).first_number();
    });
    hooks.opened_kotodama.Set([state](std::int32_t family_id) {
        return get_opened_kotodama(state ? state() : nullptr, family_id).first_number();
    });
    // Moves the provider, so this slot has to be filled after the two that copy it.
    hooks.drop_kept_resources.Set(
        [state = std::move(state)] { drop_kept_resources(state ? state() : nullptr); });
}

}  // namespace tavrin::battle
