#pragma once

// The requests of the strike numbers' golden traces and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s; one step (every first update has
// no time, so the traces hold what the spawn made) for most, two for the
// critical hit (its first strike and the glow's first streaks) and the
// last curse (its first mote).

#include "effect/catalogue/shared/trace_goldens.h"

namespace strike_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_strike_traces.py) lists them.
inline constexpr golden_t kStrikeGoldens[] = {
    {.number = 508, .position = {1.0f, 0.0f, 2.0f}, .steps = 2},
    {.number = 220, .angle = 0.5f, .scale = 2.0f},
    {.number = 221, .position = {0.0f, 1.0f, 0.0f}, .scale = 10.0f, .steps = 2},
    {.number = 180, .scale = 2.0f},
    {.number = 208, .position = {1.0f, 0.0f, 2.0f}, .angle = 0.5f, .scale = 7.0f},
    {.number = 222, .scale = 2.0f},
};

}  // namespace strike_goldens
