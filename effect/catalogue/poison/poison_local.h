#pragma once

// What this library's files share: the rising bubbles of the poison clouds
// and fountains, and sine and cosine rounded from double precision. Inside
// this library only.

#include <cmath>
#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CBBSprite;

// A registered "bubble_00" sprite of size (z, z) at `position` in `layer`:
// 1 s, a 2 × 2 sheet of 0.5 × 0.5 cells whose four frames play once over
// the life (CurveLinear) and then hold the last. Null when it was refused.
CBBSprite* SpawnPoisonBubble(runtime_t& runtime, const float position[3], float z,
                             std::uint32_t colour, std::int32_t layer);

// The bubble rises `rise` over its life (TrackLerp3, CurveLinear), fades
// (0.1, 0.7), draws without depth test and starts `delay` seconds late.
void RiseBubble(CBBSprite& bubble, float rise, double delay);

// sin and cos of the angle in double precision, rounded to float.
inline float cos_of(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}
inline float sin_of(float angle) {
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}

}  // namespace tavrin::effect
