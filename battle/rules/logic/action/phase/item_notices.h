#pragma once

// Two small services beside the act code: the item notice queue, through
// which the item menus leave a line about an item for the battle log, and
// the rating cache of the computer players' effect test, which rates each
// target once per effect row and decision.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Queues {first, second, 2, the item's display name, "[ffff40]"} in the
// kept notice queue at the current high-resolution time; nothing for an
// item without an info record.
void queue_item_notice(battle_globals_t& globals, std::int32_t first_id, std::int32_t second_id,
                       const data::item_t& item);

// Rating codes: 0, 1, 2 as the rating function answers; 3 the row does not
// apply to the target.
inline constexpr std::int32_t rating_not_applicable = 3;

// A target as the decision holds it, with the flag set when a rating of
// code 0 found it.
struct rated_target_t {
    std::shared_ptr<unit::unit_t> unit;
    bool found = false;
};

// One way to use a skill: the facing it is used in, the decision's value
// and the targets it reaches.
struct skill_option_t {
    std::int32_t direction = 0;
    std::int32_t value = 0;
    std::vector<rated_target_t> targets;
};

// The codes one effect row gave, by target serial (a serial outlives no
// unit's address reuse; the order plays no part).
using rating_cache_t = std::map<std::uint32_t, std::int32_t>;

// The rating of a target by the acting unit for an effect row, with the
// caller's user value.
using rating_function_t = std::int32_t (*)(unit::unit_t& acting, unit::unit_t& target,
                                           const info::skillinf_t& row, std::int32_t user_value);

// 3 for no target or a target whose side flags the row's mask (bytes 72-73)
// does not match, without a call and without caching; else the cached code,
// or f(acting, target, row, user_value) stored in the cache.
std::int32_t rate_target_cached(unit::unit_t& acting, const rated_target_t& holder,
                                const info::skillinf_t& row, rating_cache_t& cache,
                                rating_function_t function, std::int32_t user_value);

// rate_target_cached with user value 0: code 0 sets the holder's found flag,
// code 1 puts the acting unit's facing into `facings` (when given); false
// only for code 3.
bool rate_target_into(unit::unit_t& acting, rated_target_t& holder, const info::skillinf_t& row,
                      rating_cache_t& cache, rating_function_t function,
                      std::set<std::int32_t>* facings);

// Rates every target of every option with the acting unit turned to the
// option's direction (its facing restored at the end); with
// `players_first` an option of two or more targets rates the player
// characters first (each group in its order). Code 0 raises the option's
// value by 1, code 1 puts the facing into `facings` (when given). True when
// some target was rated with a code other than 3.
bool rate_options(unit::unit_t& acting, std::vector<skill_option_t>& options,
                  const info::skillinf_t& row, rating_cache_t& cache, rating_function_t function,
                  std::set<std::int32_t>* facings, bool players_first);

}  // namespace tavrin::battle::logic
