#pragma once

// Large fire attacks staged out of other effects, and quick bursts of wind
// swirls:
//
//   SpawnFireSpiral       two arms of fires spiralling in to a point over
//                         two seconds (divided by the speed factor), a big
//                         fire with sparks at the centre, whirling wind,
//                         cylinder pulses and a flash
//   SpawnFireSpiralRings  the fast spiral, then three rings of eight fires
//   SpawnMeteorRain       thirty meteors striking random points of a
//                         circle, each a glow, two falling streaks and an
//                         explosion
//   SpawnWindBurst        waves 0.05 s apart of three layered, camera-facing
//                         "wind_00" swirls that open out within 0.6 s
//   SpawnGroundWindBurst  three such waves of swirls lying flat on the
//                         ground, in fixed orange colours
//
// None keeps state: everything made belongs to the effect registry and the
// billboard managers and is timed by start delays (negative start times or
// ages). Random values come from the runtime's presentation state in the
// order each function lists; a swirl its manager refuses is skipped with
// nothing set on it and takes none of its later draws.
//
//   SpawnFireSpiral(runtime, position, 1.0f, 1.0);
//   SpawnWindBurst(runtime, position, 0xC8C85032u, 1.0f, 3, 3.2f);
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;

// 51 pairs of fires at P ± o_i, pair i (o_i of radius 23 x √(1 - i / 50) at
// the angle 2π i / 25 from π / 2) starting 0.04 i / T late; the centre
// pair (i = 50, both at P) with sparks and five times the flame, and the
// eight blast sounds with it. Then twenty wind swirls (SpawnSpiralWinds),
// three cylinder pulses and two streak flashes 3 x above P from 2.2 / T,
// and the rumble at 0 and 0.8 / T. Every delay is divided by T.
void SpawnFireSpiral(runtime_t& runtime, const float position[3], float size, double speed);

// The spiral's twenty wind swirls in `category` (the spiral's is 5; a
// category without a batch manager refuses them). Each draws q, lift and
// rotation; one that registers draws its turning rate, its sign bit and its
// start delay (2.0 + 0.2 v) / T.
void SpawnSpiralWinds(runtime_t& runtime, const float position[3], float size, double speed,
                      std::int32_t category);

// SpawnFireSpiral at speed 2, then rings k = 1, 2, 3 of eight fires of
// radius 6 k x starting 1.2 + 0.15 k s late, the middle ring turned by
// π / 8; "ef078b" and "ef079" after 1 s.
void SpawnFireSpiralRings(runtime_t& runtime, const float position[3], float size);

// Meteor i (t = 0.075 i) strikes a random point G within 20 units of P
// (not scaled by the size): a "ball_05" glow on the ground from t growing to
// 7 x by half its 2 s; two tiger-beam streaks of size 2 x falling from G +
// (5, 20, 0) in 0.1 s from t + 1 (with "ef044", "ef082", "ef933" for even
// i); an explosion of size 8 x at G from t + 1.1, with its sounds for every
// third meteor. The rumble at 0, 0.9 and 1.8 s; "ef104" at once.
void SpawnMeteorRain(runtime_t& runtime, const float position[3], float size);

// `count` waves of swirls at P in `colour`, wave i 0.05 i s late: the core
// (size S doubling and turning by -0.9π within 0.12 s, then holding), the
// outer swirl (2 S to 3.2 S, alpha 0.4 of the colour's) and, when `spread`
// is above 0, a white swirl growing to 2 S × spread; the outer layers
// 0.12 s after their wave's core. Nothing for a count of 0 or less.
void SpawnWindBurst(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                    std::int32_t count, float spread);

// Three waves of the same layers as world-space quads lying flat at P, in
// 0xC8C85032, 0x50C85032 and white.
void SpawnGroundWindBurst(runtime_t& runtime, const float position[3], float size, float spread);

}  // namespace tavrin::effect
