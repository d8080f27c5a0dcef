#pragma once

// What the ice effects of this library share beside the spike itself.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;
class CBillboard;

namespace matter {

// A registered "ball_02" glow in category 5 without the depth test, fading
// in over 10 % and out from 90 % of its life, `delay` seconds late.
CBillboard* ice_glow(runtime_t& rt, const float point[3], double lifetime, float half,
                     std::uint32_t colour, double delay);

// Two wind puffs in category 2, each with its own life (0.7 + 0.2 U) and Z
// = factor × (0.8 + 0.4 u): the first grows from 0.4 Z to Z, the second
// from 0.2 Z to 0.7 Z; `delay` seconds late.
void ice_puffs(runtime_t& rt, const float point[3], std::uint32_t colour, float factor,
               double delay);

// Two glows (0xA0643296, 0xA03232C8) and a cross flash, each at base + (0,
// w reach, 0); the flash lives 1.5 + 0.7 U s, size (4 + 4 u) × crossScale.
void ice_sparkle(runtime_t& rt, const float base[3], float reach, double lifetime, float glowHalf,
                 float crossScale, double delay);

}  // namespace matter

}  // namespace tavrin::effect
