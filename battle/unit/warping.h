#pragma once

// The record of a temporary relocation of a unit: while it lives, the unit
// counts as standing at the home location (unit_t::warps,
// battle/unit/footprint.h).

#include <cstdint>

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
    virtual ~warping_t() = default;
    warping_t(const warping_t&) = delete;
    warping_t& operator=(const warping_t&) = delete;

    home_t home;
};

}  // namespace tavrin::battle::logic
