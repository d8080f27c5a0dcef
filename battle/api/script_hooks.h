#pragma once

// The script engine's side of the battle: the two values the battle asks
// of the scenario's script, the stage rank of a stage ("BTL_GetStageRank")
// and whether a unit family's kotodama is opened ("BTL_GetOpenedKotodama"),
// and the 3D resources the engine keeps between battles. Each value is a
// protected call of the global function with one integer; the result holder
// owns the call's results on the Lua stack and sets the stack back to its
// height before the call when it goes. The battle reaches them through its
// hook slots, which install_script_hooks fills.

#include <cstdint>
#include <functional>
#include <optional>

struct lua_State;

namespace tavrin::battle {

struct battle_hooks_t;
class system_t;

class script_result_t {
public:
    // The empty holder: no state, index 0, no results, failed.
    script_result_t() = default;
    script_result_t(lua_State* state, int index, int count, bool success)
        : state_(state), index_(index), count_(count), success_(success) {}
    ~script_result_t();
    script_result_t(script_result_t&& other) noexcept;
    script_result_t& operator=(script_result_t&& other) noexcept;
    script_result_t(const script_result_t&) = delete;
    script_result_t& operator=(const script_result_t&) = delete;

    lua_State* state() const { return state_; }
    int index() const { return index_; }
    int count() const { return count_; }
    bool success() const { return success_; }
    // The first result when the call succeeded and it is a number.
    std::optional<double> first_number() const;

private:
    void release();

    lua_State* state_ = nullptr;
    int index_ = 0;
    int count_ = 0;
    bool success_ = false;
};

// Without a state: the empty holder.
script_result_t get_stage_rank(lua_State* state, std::int32_t stage_id);
script_result_t get_opened_kotodama(lua_State* state, std::int32_t family_id);

// Hands the 3D resources of the system's scene and actors to the script
// engine, which keeps them in the global "btl_backuped_resource" until they
// are let go. Nothing without a Lua state.
void backup_resources(system_t& system, lua_State* state);

// Clears the global "btl_backuped_resource" and runs a full collection, so
// the kept resources go now. Nothing without a Lua state.
void drop_kept_resources(lua_State* state);

// Fills the slots of `hooks` that ask the script: the stage rank, the
// opened kotodama and the letting go of the kept resources, each on the Lua
// state `state` answers when the slot is called (null: the values are none
// and nothing is let go). Each slot once.
void install_script_hooks(battle_hooks_t& hooks, std::function<lua_State*()> state);

}  // namespace tavrin::battle
