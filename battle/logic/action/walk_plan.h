#pragma once

// The walking plan an act keeps for one target record (the walk action
// fills it; a new plan replaces the old one).

#include <cstdint>
#include <vector>

namespace tavrin::battle::logic {

struct walk_plan_t {
    // The grid numbers of the planned steps, in walking order.
    std::vector<std::int32_t> steps;
};

}  // namespace tavrin::battle::logic
