#pragma once

// The level and experience record of the player, of every valet and of the
// battle's units, with its rules: the level cap, the experience fitted to
// the level's range of the level table, the best level that never falls and
// the kind of a level change.

#include <cstdint>

namespace tavrin::info {

// The result of every level-changing operation.
struct level_result_t {
    // 2 the best level rose; 1 the level rose without a new best; -1 the
    // level fell; 0 the level did not change.
    std::int32_t kind = 0;
    std::int32_t old_best = 0;  // 0 when kind is 0
    std::int32_t new_best = 0;  // 0 when kind is 0
    friend bool operator==(const level_result_t&, const level_result_t&) = default;
};

}  // namespace tavrin::info

namespace tavrin::data {

// T(L) below is the level table's threshold of level L (info::exp_for_level).
struct level_exp_t {
    std::int32_t level = 1;       // at least 1 once any rule below has run
    std::int32_t best_level = 1;  // never lowered
    std::int32_t experience = 0;  // cumulative

    // A level of 0 or less resets to level 1 with experience 0 (no cap, no
    // clamp). Otherwise the level, lowered to `cap`, is stored; the
    // experience is clamped when the level changed or `reset` is set.
    info::level_result_t set_level(std::int32_t level, std::int32_t cap, bool reset);
    // With `reset` the experience starts from 0; it is then fitted into
    // [T(level), T(level + 1) - 1] (no upper bound below 2147483646 when the
    // next level is unreachable) and the best level raised to the level.
    // Returns the experience as it was before the call.
    std::int32_t clamp_exp(bool reset);
    // Stores the experience (0 when negative) and derives the level from it
    // (info::level_for_exp, then set_level with `cap`). A record standing at
    // its cap keeps accumulating experience beyond the cap level's range.
    info::level_result_t set_exp(std::int32_t exp, std::int32_t cap);
    // set_exp with experience + delta (saturated to the 32-bit range).
    info::level_result_t add_exp(std::int32_t delta, std::int32_t cap);
    // Copies all three fields of `other`, without clamping.
    info::level_result_t assign(const level_exp_t& other);

    // A record at `level` for the battle's own units: {1, 1, 0} with
    // set_level (level, 32767, false).
    static level_exp_t at_level(std::int32_t level);

    friend bool operator==(const level_exp_t&, const level_exp_t&) = default;
};

// The level cap of a unit kind: kind 0 (the player) configuration cell 6,
// default 100; kind 2 32767; any other kind cell 8, default 100.
std::int32_t max_level_of_kind(std::int32_t kind);

}  // namespace tavrin::data
