#pragma once

// World geometry the callers of the facade compute beside it: the offset of
// a satellite figure, points on a sphere about the origin and the angles
// back, and the small linear solve the thrown-object curves are fitted with.
// The shared scaling and product matrices of node transforms are the
// camera's (camera/node_matrices.h).

#include <array>

#include "base/math/d3dx_math.h"

namespace tavrin::Interface {

// The world offset of a satellite figure beside a unit facing `angle`
// (radians): length 3.75, horizontal, in the direction angle + 136 degrees
// (2.3736477 rad), or angle + 224 degrees (3.9095376 rad) with `flag`. A
// direction d points along (sin d, 0, cos d).
D3DXVECTOR3 satellite_offset(float angle, bool flag);

// The point (distance cos(pitch) sin(yaw), -distance sin(pitch),
// distance cos(pitch) cos(yaw)): the origin moved by (0, 0, distance), then
// turned by `pitch` about X and by `yaw` about Y (row vectors, as the D3DX
// matrices take them). A factor whose value is exactly 0 is left out.
D3DXVECTOR3 spherical_offset(float yaw, float pitch, float distance);

// What spherical_offset takes, read back from a point.
struct direction_angles_t {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float length = 0.0f;
};
// length = |v|; yaw = atan2(v.x, v.z); pitch = asin(-v.y / length), or pi / 2
// when the length is 0. The sine is clamped into [-1, 1], so a rounding
// step past 1 still gives an angle.
direction_angles_t direction_angles(const D3DXVECTOR3& v);

// Gauss-Jordan elimination without pivoting on a 3 x 4 augmented matrix of
// doubles stored by columns (row r, column c at index c x 3 + r); afterwards
// column 3 (indexes 9 to 11) holds the solution and the first three columns
// the identity. False, with `m` left as it was, when a pivot is zero or not
// finite (three points with equal abscissas, say), so the caller can refuse
// the fit instead of using infinities.
bool solve_3x3(std::array<double, 12>& m);

}  // namespace tavrin::Interface
