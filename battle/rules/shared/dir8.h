#pragma once

// The one way the battle turns a vector on the grid into one of the eight
// directions (0 = (0, -1), then clockwise in steps of 45 degrees with y
// growing downward; -1 for none). Each direction covers the 45-degree
// sector centred on its vector.

#include <cstdint>

#include "base/math/horizontal.h"

namespace tavrin {

// -1 for the zero vector (a zero of either sign) and for a NaN component;
// otherwise atan2(y, x) taken in double precision and rounded to a float,
// plus the float quarter turn 1.5707964 in float arithmetic, turned into a
// direction by the floor's angle_direction (field/floor/direction.h).
std::int32_t dir8_of(horizontal_t<float> v);

// The same with each component converted to a float first.
std::int32_t dir8_of(horizontal_t<std::int32_t> v);

}  // namespace tavrin
