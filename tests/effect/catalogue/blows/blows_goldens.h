#pragma once

// The requests of the blow numbers' golden traces and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s; one step (every first update
// has no time, so the traces hold what the spawn made, and the first
// twinkle burst's explosions) for the upper hits, the slash, lightning and
// twinkle builders, whose smoke clouds puff every step; eight for the rotating hits, the wave and
// the thrusts.

#include "effect/catalogue/shared/trace_goldens.h"

namespace blows_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_blows_traces.py) lists them.
inline constexpr golden_t kBlowGoldens[] = {
    {.number = 131, .angle = 0.5f, .scale = 4.0f},
    {.number = 133, .angle = -1.0f, .scale = 4.0f},
    {.number = 156, .position = {1.0f, 0.0f, 2.0f}, .angle = 1.0f, .scale = 2.0f},
    {.number = 130, .angle = 1.0f, .scale = 2.0f},
    {.number = 151, .angle = 1.0f, .scale = 2.0f, .param1 = 10.0f},
    {.number = 136, .angle = 0.5f, .scale = 2.0f, .param1 = 9.0f},
    {.number = 609, .scale = 2.0f},
    {.number = 549, .steps = 8},
    {.number = 551, .angle = 0.5f, .steps = 8},
    {.number = 552, .scale = 3.0f, .steps = 8},
    {.number = 554, .angle = 0.5f, .steps = 8},
    {.number = 575, .angle = 0.5f, .scale = 2.0f, .steps = 8},
    {.number = 137, .position = {0.0f, 1.0f, 0.0f}, .angle = 0.75f, .scale = 2.0f, .steps = 8},
};

}  // namespace blows_goldens
