#pragma once

// The option rating of the skill use: every effect row of the chosen skill
// that takes part (byte 85 bit 0x10, byte 86 without bit 0x20) rates the
// targets of every option with its kind's rating function; a code 0 adds 1
// to the option's value, a code 1 marks the option's facing, and afterwards
// every option facing a marked direction is worth 0. The per-row ratings
// are kept in the rating map, which the target strategies' effect test and
// the act reuse.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "battle/rules/logic/action/phase/item_notices.h"
#include "battle/rules/logic/ai/rules/ai_target_strategies.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The rating function of an effect kind: the action's usability test for
// the kinds that have one, 0 for kind 63, the scatter's test for kind 93;
// null for the kinds not rated.
rating_function_t option_rating_function(std::int32_t kind);

// Rates `options` with each non-null row of `rows` in order (see above);
// players first only for kind 37 and a grade-2 enemy. True when some row
// rated some target with a code other than 3.
bool rate_skill_options(unit::unit_t& unit, std::vector<skill_option_t>& options,
                        const std::vector<const info::skillinf_t*>& rows, rating_map_t& ratings);

}  // namespace tavrin::battle::logic
