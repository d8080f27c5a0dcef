#pragma once

// The pieces of a gathering: motes drawn into a centre, the two orbs that
// swell there, the streaks that rise from below it, the contracting ring
// and the flat flashes and orbs of its burst. The finishing effects that
// gather light (or darkness) into a point build them in their own colours
// and on their own clocks, drawing their random values themselves and
// handing the results in. Each piece is registered in layer 2, draws
// without the depth test and keeps nothing; a piece that its manager
// refuses is skipped.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::effect {

class runtime_t;

// A "ball_02" mote of half size (side, side) at `at`, moving to the centre
// along CurvePow2, its alpha rising to 0.2 of its life and falling from
// 0.9.
void SpawnGatherMote(runtime_t& runtime, const float centre[3], const float at[3], float side,
                     std::uint32_t colour, double lifetime);

// Two "ball_03" orbs at the centre living 4.2 s, growing from nothing to 5
// and 10 size along CurveRoot2, their alpha rising to 0.4 and falling from
// 0.9.
void SpawnGatherOrbs(runtime_t& runtime, const float centre[3], float size, std::uint32_t colour);

// A "ball_02" streak standing on `foot` (pivot (0, -1)) of half size
// (0.5 width, 0), growing linearly to (1.25 width, 5 width) and turning
// half a turn along CurveRoot2 (by -π for an even `index`, π for an odd
// one); alpha rising to 0.4 and falling from 0.9.
void SpawnGatherStreak(runtime_t& runtime, const float foot[3], float width, double lifetime,
                       std::uint32_t colour, std::uint32_t index);

// The contracting ring: a 32-segment band from radius 0.3 to 1.0, textured
// "effect06" eight times round, scaled from (40 size, 0, 40 size) to
// nothing along CurvePow2 over 0.5 s, alpha rising to 0.3 of its life,
// coloured from `first` to `last` round the ring, facing the camera; then
// "ef082". No band when it cannot be built (the sound still plays).
void SpawnGatherRing(runtime_t& runtime, const float centre[3], float size, std::uint32_t first,
                     std::uint32_t last);

// The burst's flat flashes and orbs at the centre, each living `lifetime`
// and `delay` seconds late (none for 0): two "ball_02" flashes of half
// size (120 size, size) and (120 size, 4 size) shrinking linearly to
// (120 size, 0), a "ball_03" orb of 15 size fading in over 0.2 of its life
// and one of 30 size going linearly to (36 size, 0).
void SpawnGatherBurst(runtime_t& runtime, const float centre[3], float size, std::uint32_t colour,
                      double lifetime, double delay);

}  // namespace tavrin::effect
