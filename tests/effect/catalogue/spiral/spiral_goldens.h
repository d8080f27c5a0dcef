#pragma once

// The requests of the fire spiral's and the wind bursts' golden traces:
// seed 1, 2, 3, 4 in steps of 1/60 s.

#include "effect/catalogue/shared/trace_goldens.h"

namespace spiral_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_spiral_traces.py) lists them: the slow
// spiral over 3.2 s (its last streaks and the centre's sparks left), the
// fast spiral and the spiral with its rings over 3 s, the meteor rain over
// 4 s (every streak and explosion), the bursts over their waves.
inline constexpr golden_t kGoldens[] = {
    {.number = 428, .position = {1.0f, 0.0f, 2.0f}, .scale = 1.5f, .steps = 192},
    {.number = 683, .position = {0.0f, 1.0f, 0.0f}, .steps = 180},
    {.number = 684, .scale = 2.0f, .steps = 180},
    {.number = 429, .position = {2.0f, 0.5f, -1.0f}, .scale = 1.5f, .steps = 240},
    {.number = 441, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .steps = 40},
    {.number = 442, .scale = 1.5f, .steps = 40},
    {.number = 443, .position = {-1.0f, 0.0f, 1.0f}, .scale = 2.0f, .steps = 40},
};

}  // namespace spiral_goldens
