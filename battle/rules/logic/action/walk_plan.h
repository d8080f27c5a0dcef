#pragma once

// The walking plan an act keeps in the user's target record (the walk
// action fills it; a new plan replaces the old one). The act routine hands
// the user's plan to the battle screen, which walks it one step per screen
// step.

#include <cstdint>
#include <map>

#include "base/math/horizontal.h"

namespace tavrin::battle::logic {

struct walk_plan_t {
    // The Chebyshev distance from the start cell to the end cell.
    std::int32_t steps = 0;
    // Always 1 when the walk made the plan; the screen clears it when the
    // walk ends.
    std::uint8_t active = 0;
    // The user's origin when the plan was made.
    std::int32_t start_x = 0;
    std::int32_t start_y = 0;
    // The companions the walk swaps with, by serial, and the cell each of
    // them ends on.
    std::map<std::uint32_t, horizontal_t<std::int32_t>> displaced;
};

}  // namespace tavrin::battle::logic
