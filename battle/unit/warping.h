#pragma once

// The record of a temporary relocation of a unit: while it lives, the unit
// counts as standing at the home location (unit_t::warps,
// battle/unit/footprint.h).

#include <cstdint>
#include <memory>

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class warping_t {
public:
    // Where the unit comes back to: a cell and a facing.
    struct home_t {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t dir = 0;
    };

    explicit warping_t(home_t home) : home(home) {}
    // Completes the relocation: the relocated unit, when it still lives, is
    // placed on its holder's footprint corner facing from the home cell
    // towards the holder (the home direction when there is none), else on
    // the cell of the unit it follows, else back home with the home
    // direction. Placing sets the footprint to the cell plus the unit's
    // size and the facing. Never throws (it may run while unwinding).
    // Defined with the battle rules (battle/logic/ai/warp_completion.cpp).
    virtual ~warping_t();
    warping_t(const warping_t&) = delete;
    warping_t& operator=(const warping_t&) = delete;

    home_t home;
    // Where the unit was moved to, and the unit it follows and the
    // relocated unit (the relocation record's copies).
    home_t destination{};
    std::weak_ptr<unit::unit_t> partner;
    std::weak_ptr<unit::unit_t> unit;
};

}  // namespace tavrin::battle::logic
