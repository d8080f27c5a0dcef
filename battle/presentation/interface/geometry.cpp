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

}  // namespace tavrin::Interface
