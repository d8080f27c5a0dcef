/*
 * Scores a skill's options row by row and then wipes those that face a marked direction. Each
 * row's kind selects a rating function, and rate_options applies it to all the options, with one
 * facing set shared by the rows. The set is read only after the last row, so a direction marked
 * late also cancels value gained from earlier rows.
 */
#include "battle/rules/logic/ai/skill/ai_option_rating.h"

#include <set>

#include "battle/rules/logic/action/calls/scatter.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t rating_memo_kind = 63;
constexpr std::int32_t rating_steal_kind = 37;
constexpr std::int32_t rating_scatter_kind = 93;

std::int32_t rating_zero(unit::unit_t&, unit::unit_t&, const info::skillinf_t&, std::int32_t) {
    return 0;
}

}  // namespace

rating_function_t option_rating_function(std::int32_t kind) {
    if (kind == rating_memo_kind) {
        return &rating_zero;
    }
    if (kind == rating_scatter_kind) {
        return &scatter_foot_usability;
    }
    return ai_usability_test(kind);
}

bool rate_skill_options(unit::unit_t& unit, std::vector<skill_option_t>& options,
                        const std::vector<const info::skillinf_t*>& rows, rating_map_t& ratings) {
    std::set<std::int32_t> facings;
    bool rated = false;
    const bool grade2 = (unit.side.foe & unit::side_t::foe_grade2) != 0;
    for (const info::skillinf_t* row : rows) {
        if (row == nullptr) {
            continue;
        }
        // Looked up before the filters, so a row skipped below still has an entry in the map.
        rating_cache_t& cache = ratings[row];
        if ((row->u8_at(86) & 0x20u) != 0 || (row->u8_at(85) & 0x10u) == 0) {
            continue;
        }
        const rating_function_t function = option_rating_function(row->kind());
        if (function == nullptr) {
            continue;
        }
        const bool players_first = row->kind() == rating_steal_kind && grade2;
        // The call stands left of `||` so that it runs even when an earlier row already set
        // `rated`; swapped, short-circuiting would skip the remaining rows.
        rated =
            rate_options(unit, options, *row, cache, function, &facings, players_first) || rated;
    }
    for (skill_option_t& option : options) {
        if (facings.contains(option.direction)) {
            option.value = 0;
        }
    }
    return rated;
}

}  // namespace tavrin::battle::logic
