#pragma once

// The eight directions of the floor grid, numbered 0 to 7 clockwise from
// north (north, north-east, east, south-east, south, south-west, west,
// north-west), and angles: radians in single precision, 0 facing grid north
// and growing clockwise (east is pi / 2). -1 stands for no direction in every
// operation that returns one.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "field/floor/grid.h"

namespace tavrin::stratum {

// The cell step of direction d (0..7, tested unsigned): (0,-1), (1,-1),
// (1,0), (1,1), (0,1), (-1,1), (-1,0), (-1,-1); the zero step otherwise.
cell_pos_t direction_offset(std::int32_t d);

// The unit vector of direction d, diagonals (+-s, +-s) with s = 1 / sqrt(2)
// in single precision; the zero vector otherwise.
point_t direction_vector(std::int32_t d);

// (d + n) reduced modulo 8 for 0 <= d <= 7 (n any value); -1 otherwise.
std::int32_t turn_direction(std::int32_t d, std::int32_t n);

// atan2(dy, dx) + pi / 2; NaN when both are zero (or either is unset).
float offset_angle(cell_pos_t offset);

// atan2(-z, x) + pi / 2 of a world vector (y ignored); NaN when x and z are
// both zero.
float vector_angle(const D3DXVECTOR3& v);

// The direction of an angle: -1 for NaN; otherwise the angle wrapped into
// [0, 2 pi) (angle_period), times 8, divided by 2 pi (single precision),
// rounded with ties to even and reduced modulo 8, so an angle just below
// 2 pi gives 0.
std::int32_t angle_direction(float angle);

// The names other parts of the program use for angle_direction.
inline std::int32_t angle_to_direction(float angle) {
    return angle_direction(angle);
}
inline std::int32_t angle_to_dir8(float angle) {
    return angle_direction(angle);
}

}  // namespace tavrin::stratum
