#pragma once

// The requests of the impact and fire bomb numbers' golden traces and the
// driver they run on: seed 1, 2, 3, 4 and steps of 1/60 s. Eight steps for
// the blow along a direction (its first tube and two cones); one for the
// ground spark burst (every first update has no time, so the trace holds
// what the spawn made); none for the ring burst, whose spawn alone makes
// some nine hundred pieces; four for 610 (the orange hit flash and the
// streaks of a blow of size 3); twelve for the fire bombs (their first
// flame at 0.18 s).

#include "effect/catalogue/shared/trace_goldens.h"

namespace impact_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_impact_traces.py) lists them.
inline constexpr golden_t kDownHitGoldens[] = {
    {.number = 553, .position = {1.0f, 0.0f, 2.0f}, .angle = 0.5f, .scale = 3.0f, .steps = 8},
    {.number = 555, .scale = 2.0f, .steps = 1},
    {.number = 610, .scale = 6.0f, .steps = 4},
    {.number = 635, .steps = 0},
};
inline constexpr golden_t kMolotovGoldens[] = {
    {.number = 333, .scale = 2.0f, .steps = 12},
    {.number = 335, .scale = 2.0f, .steps = 12},
    {.number = 532, .steps = 12},
    {.number = 534, .steps = 12},
};

}  // namespace impact_goldens
