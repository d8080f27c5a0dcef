#pragma once

// Where a displaced unit lands: the wanted cell when the unit can stand
// there, else the nearest cell on the rings around an anchor unit.

#include <cstdint>
#include <functional>

#include "base/math/horizontal.h"

namespace tavrin::battle::unit {

class unit_t;

// Whether the moved unit can stand with its top-left cell at a cell (the
// battle binds the placement rules for the moved unit's current record;
// tests pass sets of free cells).
using stand_test_t = std::function<bool(horizontal_t<std::int32_t>)>;

struct landing_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool found = false;

    friend bool operator==(const landing_t&, const landing_t&) = default;
};

// 1. `wanted` when the unit can stand there.
// 2. Otherwise the target t = `wanted` as floats (unset coordinates NaN) is
//    nudged around c, the centre of the anchor's footprint: when t != c,
//    t = c + (|t - c| + 0.1) x (cos, sin) of (the angle of t - c + 0.017453292).
// 3. Rings 1 to 8: the cells on the outer edge of the anchor's footprint
//    grown by the ring on every side, by squared distance to t (single
//    precision; ties, and every cell when t is NaN, row by row from the
//    top, left to right), the first where the unit can stand.
// 4. None: the anchor's top-left cell, not found.
landing_t find_landing_cell(const unit_t& anchor, horizontal_t<std::int32_t> wanted,
                            const stand_test_t& can_stand);

}  // namespace tavrin::battle::unit
