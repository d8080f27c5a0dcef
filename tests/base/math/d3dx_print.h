/*
 * Prints vectors as a parenthesised triple and matrices as four rows split by bars, through the
 * PrintTo overloads GoogleTest finds by argument type.
 */
#pragma once

// Readable failure output for the maths types.

#include <ostream>

#include "base/math/d3dx_math.h"

inline void PrintTo(const D3DXVECTOR3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const D3DXMATRIX& m, std::ostream* os) {
    for (int i = 0; i < 4; ++i) {
        *os << (i ? " | " : "[") << m.m[i][0] << " " << m.m[i][1] << " " << m.m[i][2] << " "
            << m.m[i][3];
    }
    *os << "]";
}
