#include "battle/rules/shared/dir8.h"

#include <cmath>

#include "field/floor/direction.h"

namespace tavrin {
namespace {

// A quarter turn in single precision: angles count from grid north.
constexpr float quarter_turn = 1.5707964f;

}  // namespace

std::int32_t dir8_of(horizontal_t<float> v) {
    if (v.x == 0.0f && v.y == 0.0f) {
        return -1;
    }
    const auto angle =
        static_cast<float>(std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)));
    return stratum::angle_direction(angle + quarter_turn);
}

std::int32_t dir8_of(horizontal_t<std::int32_t> v) {
    return dir8_of(horizontal_t<float>{static_cast<float>(v.x), static_cast<float>(v.y)});
}

}  // namespace tavrin
