#pragma once

// World geometry the callers of the facade compute beside it.

#include "base/math/d3dx_math.h"

namespace tavrin::Interface {

// The world offset of a satellite figure beside a unit facing `angle`
// (radians): length 3.75, horizontal, in the direction angle + 136 degrees
// (2.3736477 rad), or angle + 224 degrees (3.9095376 rad) with `flag`. A
// direction d points along (sin d, 0, cos d).
D3DXVECTOR3 satellite_offset(float angle, bool flag);

// Solves a x = b for a 3 x 3 system (a[row][column]) by Gauss-Jordan
// elimination without pivoting, as the parabola fits need: their abscissas
// are always distinct, so no pivot is 0. False (x untouched) when a pivot is
// 0 or the solution is not finite.
bool solve_3x3(const double a[3][3], const double b[3], double x[3]);

}  // namespace tavrin::Interface
