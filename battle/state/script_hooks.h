#pragma once

// The two values the battle asks of the scenario's script: the stage rank
// of a stage ("BTL_GetStageRank") and whether a unit family's kotodama is
// opened ("BTL_GetOpenedKotodama"). Each is a protected call of the global
// function with one integer; the result holder owns the call's results on
// the Lua stack and sets the stack back to its height before the call when
// it goes.

#include <cstdint>
#include <optional>

struct lua_State;

namespace tavrin::battle {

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

}  // namespace tavrin::battle
