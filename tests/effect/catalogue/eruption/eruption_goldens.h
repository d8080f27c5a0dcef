#pragma once

// The requests of the eruption numbers' golden traces: seed 1, 2, 3, 4 and
// steps of 1/60 s; ten steps for the red fatal hit (its three pulses and
// its end), eight for the flame burst hit (its rotating hit's rings), one
// (every first update has no time, so the trace holds what the spawn made)
// for the others. The stage has no "crush_break" model: the crushes end at
// their first update.

#include "effect/catalogue/shared/trace_goldens.h"

namespace eruption_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_eruption_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 330, .position = {1.0f, 0.5f, -2.0f}, .scale = 2.0f, .steps = 10},
    {.number = 394, .scale = 1.5f},
    {.number = 55, .position = {2.0f, 0.0f, 1.0f}, .scale = 3.0f, .steps = 8},
    {.number = 381, .position = {-1.0f, 0.0f, 3.0f}, .scale = 2.0f},
    {.number = 545, .position = {0.0f, 1.0f, 0.0f}},
    {.number = 409, .position = {1.0f, 0.0f, -1.0f}, .scale = 12.0f},
    {.number = 410, .position = {0.0f, 0.5f, 2.0f}, .scale = 6.0f},
    {.number = 411, .scale = 3.0f},
    {.number = 56, .scale = 12.0f},
    {.number = 380, .position = {-2.0f, 0.0f, 1.0f}, .scale = 2.0f},
    {.number = 88, .position = {1.0f, 0.0f, 2.0f}, .scale = 5.0f},
};

}  // namespace eruption_goldens
