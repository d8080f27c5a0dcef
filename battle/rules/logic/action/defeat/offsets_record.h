#pragma once

// The shared offsets record of a range-table row, as the act's range
// lookups allocate it: an optional array of 8 offset lists (one per facing,
// present when `directional`) and 2 inline offset lists. Kept apart from
// defeat_support.h so that the range row's names stay out of its includers.

#include <memory>

#include "battle/rules/range/range_row.h"

namespace tavrin::battle::logic {

std::shared_ptr<rangeinf_t::offsets_t> offsets_record(bool directional);

}  // namespace tavrin::battle::logic
