#pragma once

// The target strategies of the skill choice: once the options of a skill
// (facings with the units the skill would reach) are built, each strategy
// keeps the options that reach its kind of target and records per kept
// option's direction the unit the act aims at. The strategies share the
// effect test (does some effect row of the skill do something worth doing
// to the target) and the pick of one target among several.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "battle/rules/logic/action/phase/item_notices.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The per-row rating caches of one skill choice (effect row -> its cache).
using rating_map_t = std::map<const info::skillinf_t*, rating_cache_t>;

// What rate_effect_row answers for a row that takes no part.
inline constexpr std::int32_t row_skipped = -1;

// The AI usability tests of the effect kinds, one row per kind with a
// test: 0 usable on the target, 1 or 2 not. Kinds without a row are
// skipped by the effect test.
struct ai_usability_row_t {
    std::int32_t kind;
    rating_function_t test;
};
// The table, ordered by kind.
std::span<const ai_usability_row_t> ai_usability_rows();
// The test of `kind`; null without one.
rating_function_t ai_usability_test(std::int32_t kind);

// Rates one effect row against the target: row_skipped unless byte 85 has
// bit 4 and byte 86 lacks bit 5. Otherwise through rate_target_cached with
// user value 0 (3 for a target the row's mask does not match): the kinds
// with a usability test by their test; 63 the memoised code or 0; 93 the
// memoised code, else the scatter's test (scatter_foot_usability); any
// other kind skipped.
std::int32_t rate_effect_row(unit::unit_t& acting, const info::skillinf_t& row,
                             const rated_target_t& target, rating_cache_t& cache);

struct strategy_context_t {
    struct effect_test_t {
        // The option rating rated some target; off passes every target.
        bool on = false;
        // The skill's effect rows.
        std::vector<const info::skillinf_t*> rows;
        // The option rating's map, reused and filled here.
        rating_map_t* memo = nullptr;
    };
    struct pick_t {
        bool has26 = false;
        // The acting unit's sight is unlimited.
        bool unlimited = false;
        // 0 not decided; a positive value keeps other families only.
        std::int32_t group_cache = 0;
        const info::skillinf_t* skill = nullptr;
        // The range flag of the skill: 0 not known yet, 1 true, -1 false.
        std::int32_t range_flag = 0;
    };

    explicit strategy_context_t(unit::unit_t& unit) : unit(unit) {}

    std::map<std::int32_t, std::weak_ptr<unit::unit_t>> aim_map;
    effect_test_t effect_test;
    unit::unit_t& unit;
    pick_t pick;
};

// Step 3 of the effect test: passes with the test off, or when no row
// applies (every row skipped or 3); otherwise when some row gave 0 and none
// gave 1.
bool effect_test(strategy_context_t& context, const rated_target_t& target);

// One unit of a non-empty list: the only one; the family rule; the nearest
// pick (for a companion or a skill whose range row has byte 9 bit 0, both
// flags clear: effect-test passers first, then the nearest footprint
// centre, then list order; the acting unit itself falls through); else the
// entry at one stream[1] draw mod n. An empty list asserts and gives null.
std::shared_ptr<unit::unit_t> pick_target(
    strategy_context_t& context, const std::vector<std::shared_ptr<unit::unit_t>>& candidates);

// The strategies: each empties aim_map and returns whole copies of the
// qualifying options in order.
std::vector<skill_option_t> held_hits(strategy_context_t& context,
                                      const std::vector<skill_option_t>& options);
std::vector<skill_option_t> player_hits(strategy_context_t& context,
                                        const std::vector<skill_option_t>& options);
std::vector<skill_option_t> companion_hits(strategy_context_t& context,
                                           const std::vector<skill_option_t>& options);
std::vector<skill_option_t> foe_hits(strategy_context_t& context,
                                     const std::vector<skill_option_t>& options);
std::vector<skill_option_t> ranked_foe_hits(strategy_context_t& context,
                                            const std::vector<skill_option_t>& options);
std::vector<skill_option_t> any_hits(strategy_context_t& context,
                                     const std::vector<skill_option_t>& options);

}  // namespace tavrin::battle::logic
