#pragma once

// Offsets printed as {x,y} in the failures of the range tests.

#include <ostream>

#include "battle/rules/range/range_row.h"

namespace tavrin::battle::logic {

inline std::ostream& operator<<(std::ostream& out, const offset_t& o) {
    return out << "{" << o.x << "," << o.y << "}";
}

}  // namespace tavrin::battle::logic
