#pragma once

// The record of a temporary relocation of a unit: while it lives, the unit
// counts as standing at the home location (unit_t::warps,
// battle/rules/unit/footprint.h).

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
    // The record itself completes nothing: the relocation's own record
    // (`completing_warping_t`, battle/rules/shared/warp_completion.h, the one
    // `warpable_t::make_warping` makes) places the unit when it goes.
    virtual ~warping_t() = default;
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
