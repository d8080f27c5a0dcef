/*
 * Converts between direction numbers, cell steps, unit vectors and angles. One step table gives
 * the offsets, the range test and the unit vectors; the angle functions add a quarter turn to
 * atan2 so that north is 0, and angle_direction turns such an angle back into a number.
 */
#include "field/floor/direction.h"

#include <array>
#include <cmath>
#include <limits>

#include "base/math/math_helpers.h"

namespace tavrin::stratum {

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr std::array<cell_pos_t, 8> kSteps = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

bool IsDirection(std::int32_t d) {
    return static_cast<std::uint32_t>(d) < kSteps.size();
}

// The unit vectors, completed once on first use: the steps with the
// diagonals scaled by 1 / sqrt(2) in single precision.
const std::array<point_t, 8>& UnitVectors() {
    static const std::array<point_t, 8> vectors = [] {
        const float s = 1.0f / std::sqrt(2.0f);
        std::array<point_t, 8> v{};
        for (std::size_t d = 0; d < kSteps.size(); ++d) {
            // Odd directions are the diagonals, whose steps have length sqrt(2).
            const float scale = (d % 2 == 1) ? s : 1.0f;
            v[d] = {static_cast<float>(kSteps[d].x) * scale,
                    static_cast<float>(kSteps[d].y) * scale};
        }
        return v;
    }();
    return vectors;
}

}  // namespace

cell_pos_t direction_offset(std::int32_t d) {
    return IsDirection(d) ? kSteps[static_cast<std::size_t>(d)] : cell_pos_t{0, 0};
}

point_t direction_vector(std::int32_t d) {
    return IsDirection(d) ? UnitVectors()[static_cast<std::size_t>(d)] : point_t{0.0f, 0.0f};
}

std::int32_t turn_direction(std::int32_t d, std::int32_t n) {
    if (!IsDirection(d)) {
        return -1;
    }
    // Widened to 64 bits first, so that a large n cannot overflow the sum.
    return reduce_modulo_8(std::int64_t{d} + n);
}

float offset_angle(cell_pos_t offset) {
    if (offset.x == 0 && offset.y == 0) {
        return kNaN;
    }
    const float dx = coordinate_to_float(offset.x);
    const float dy = coordinate_to_float(offset.y);
    // North (0, -1) gives -pi/2 + pi/2 = 0. North-west gives -pi/4: the result can be negative and
    // is left unwrapped for angle_direction.
    return std::atan2(dy, dx) + kQuarterTurn;
}

float vector_angle(const D3DXVECTOR3& v) {
    if (v.x == 0.0f && v.z == 0.0f) {
        return kNaN;
    }
    // z is negated because world z grows to the north while grid y grows to the south.
    return std::atan2(-v.z, v.x) + kQuarterTurn;
}

std::int32_t angle_direction(float angle) {
    if (std::isnan(angle)) {
        return -1;
    }
    const float wrapped = angle_period.wrap(angle);
    const float eighths = wrapped * 8.0f / angle_period.period;
    // The reduction comes after rounding: 6.2 gives about 7.89, rounds to 8 and ends as 0.
    return reduce_modulo_8(static_cast<std::int64_t>(round_half_even(eighths)));
}

}  // namespace tavrin::stratum
