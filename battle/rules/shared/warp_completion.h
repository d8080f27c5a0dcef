#pragma once

// The record of a temporary relocation that completes it: when the last
// reference goes, the relocated unit, when it still lives, is placed on its
// holder's footprint corner facing from the home cell towards the holder
// (the home direction when there is none), else on the cell of the unit it
// follows, else back home with the home direction. Placing sets the
// footprint to the cell plus the unit's size and the facing.

#include "battle/rules/unit/warping.h"

namespace tavrin::battle::logic {

class completing_warping_t final : public warping_t {
public:
    using warping_t::warping_t;
    // Never throws: it may run while an exception unwinds.
    ~completing_warping_t() override;
};

}  // namespace tavrin::battle::logic
