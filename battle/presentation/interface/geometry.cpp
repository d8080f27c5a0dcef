#include "battle/presentation/interface/geometry.h"

#include <cmath>

namespace tavrin::Interface {

D3DXVECTOR3 satellite_offset(float angle, bool flag) {
    constexpr float kBeside = 2.3736477f;  // 136 degrees
    constexpr float kAcross = 3.9095376f;  // 224 degrees
    constexpr float kLength = 3.75f;
    const float yaw = angle + (flag ? kAcross : kBeside);
    // The origin moved by (0, 0, length) and turned by the yaw about Y, as a
    // row vector: the zero terms of the product add nothing.
    return D3DXVECTOR3(kLength * std::sin(yaw), 0.0f, kLength * std::cos(yaw));
}

bool solve_3x3(const double a[3][3], const double b[3], double x[3]) {
    // The augmented matrix [a | b], reduced in place row by row.
    double m[3][4];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r][c] = a[r][c];
        m[r][3] = b[r];
    }
    for (int p = 0; p < 3; ++p) {
        const double pivot = m[p][p];
        if (pivot == 0.0 || !std::isfinite(pivot))
            return false;
        for (int c = p; c < 4; ++c)
            m[p][c] /= pivot;
        for (int r = 0; r < 3; ++r) {
            if (r == p)
                continue;
            const double f = m[r][p];
            for (int c = p; c < 4; ++c)
                m[r][c] -= f * m[p][c];
        }
    }
    for (int r = 0; r < 3; ++r) {
        if (!std::isfinite(m[r][3]))
            return false;
    }
    for (int r = 0; r < 3; ++r)
        x[r] = m[r][3];
    return true;
}

}  // namespace tavrin::Interface
