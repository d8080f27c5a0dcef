/*
 * Changes a record of level, experience and best level, and reports what changed. set_exp and
 * add_exp derive a level from the experience and pass it to set_level, which applies the cap and,
 * when the level changes, has clamp_exp pull the experience into the new level's range. assign
 * copies another record as it stands, without cap or clamp.
 */
#include "gamedata/sections/level_exp.h"

#include <algorithm>
#include <cstdint>

#include "gamedata/common/saturate.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"

namespace tavrin::data {
namespace {

constexpr std::int32_t unreachable = 0x7FFFFFFF;

// The result of a change from (old level, old best) to `now`.
info::level_result_t result_of(std::int32_t old_level, std::int32_t old_best,
                               const level_exp_t& now) {
    // A new best outranks a plain level change. With best 10, going from level 5 to 11 gives {2,
    // 10, 11}, while 5 to 7 gives {1, 10, 10}.
    if (old_best < now.best_level) {
        return {2, old_best, now.best_level};
    }
    if (old_level < now.level) {
        return {1, old_best, now.best_level};
    }
    if (now.level < old_level) {
        return {-1, old_best, now.best_level};
    }
    return {};
}

}  // namespace

info::level_result_t level_exp_t::set_level(std::int32_t new_level, std::int32_t cap, bool reset) {
    const std::int32_t old_level = level;
    const std::int32_t old_best = best_level;
    if (new_level <= 0) {
        level = 1;
        experience = 0;
    } else {
        const std::int32_t capped = std::min(new_level, cap);
        if (capped != old_level) {
            level = capped;
            clamp_exp(reset);
        } else if (reset) {
            clamp_exp(true);
        }
    }
    if (old_best < level) {
        best_level = level;
    }
    return result_of(old_level, old_best, *this);
}

std::int32_t level_exp_t::clamp_exp(bool reset) {
    const std::int32_t before = experience;
    // The clamp below raises this zero to lo, so a reset means the lowest experience of the level.
    if (reset) {
        experience = 0;
    }
    const std::int32_t lo = info::exp_for_level(level);
    // The level after 2147483647 does not exist: its threshold is the
    // unreachable one rather than T(level + 1) read past the range.
    const std::int32_t next = level < unreachable ? info::exp_for_level(level + 1) : unreachable;
    // With thresholds of 100 and 250 the range is 100 to 249: 300 becomes 249 and 40 becomes 100.
    // Equal thresholds would put hi below lo, for which std::clamp is undefined, so hi is raised
    // to lo.
    std::int32_t hi = next - 1;
    if (hi < lo) {
        hi = lo;
    }
    experience = std::clamp(experience, lo, hi);
    if (best_level < level) {
        best_level = level;
    }
    return before;
}

info::level_result_t level_exp_t::set_exp(std::int32_t exp, std::int32_t cap) {
    experience = std::max(exp, 0);
    return set_level(info::level_for_exp(experience), cap, false);
}

info::level_result_t level_exp_t::add_exp(std::int32_t delta, std::int32_t cap) {
    // The sum is made in 64 bits: 2147483000 + 1000 saturates to 2147483647 instead of
    // overflowing. A negative sum becomes 0 in set_exp.
    return set_exp(saturate_to_int32(static_cast<std::int64_t>(experience) + delta), cap);
}

info::level_result_t level_exp_t::assign(const level_exp_t& other) {
    const std::int32_t old_level = level;
    const std::int32_t old_best = best_level;
    level = other.level;
    best_level = other.best_level;
    experience = other.experience;
    return result_of(old_level, old_best, *this);
}

level_exp_t level_exp_t::at_level(std::int32_t level) {
    level_exp_t record;
    record.set_level(level, 32767, false);
    return record;
}

// Kind 2 has a fixed limit and reads no config entry; kinds other than 0 and 2, negative ones
// included, share entry 8.
std::int32_t max_level_of_kind(std::int32_t kind) {
    switch (kind) {
        case 0:
            return config::get_int(6, 100);
        case 2:
            return 32767;
        default:
            return config::get_int(8, 100);
    }
}

}  // namespace tavrin::data
