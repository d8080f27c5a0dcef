#pragma once

// What a unit's skill hands to the range lookup: the skill's range id and
// the range-extension passives that the user holds, with their counts.

#include <cstdint>

#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::battle::logic {

struct range_request_t {
    std::int32_t range_id = 0;
    // Passive row -> how often the user holds it; each row's first value
    // (times its count) widens a range with option bit 12.
    data::passive_counts_t extensions;
    // Carried along with the request; the lookup reads none of them.
    std::uint8_t flag = 0;
    std::uint8_t mark_a = 0;
    std::uint8_t mark_b = 0;
};

}  // namespace tavrin::battle::logic
