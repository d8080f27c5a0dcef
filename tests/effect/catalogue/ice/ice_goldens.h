#pragma once

// The requests of the ice numbers' golden traces and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s; one for the orbs, the vortex,
// the needle row and the large ice burst (every first update has no time,
// so the traces hold what the spawn and the first needles made), two for
// the blizzards (the pair, the held one and the double), whose second
// update passes their first 0.01 s mark, and for the black hole, which
// raises its ball and rings then.

#include "effect/catalogue/shared/trace_goldens.h"

namespace ice_goldens {

using trace_goldens::golden_t;

// As the checkers (fixtures/check_orb_traces.py, check_needle_traces.py,
// fixtures/check_blizzard_traces.py and fixtures/check_vortex_traces.py)
// list them.
inline constexpr golden_t kIceGoldens[] = {
    {.number = 128, .position = {1.0f, 2.0f, 3.0f}, .scale = 1.5f, .variant = 7},
    {.number = 692, .position = {1.0f, 2.0f, 3.0f}, .scale = 1.5f, .variant = 7},
    {.number = 701, .position = {1.0f, 2.0f, 3.0f}, .steps = 2},
    {.number = 100, .position = {1.0f, 2.0f, 3.0f}, .param1 = 1.5f, .steps = 2},
    {.number = 686, .position = {1.0f, 2.0f, 3.0f}, .steps = 2},
    {.number = 682, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 99, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f, .param1 = 3.0f},
    {.number = 149, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 107, .position = {1.0f, 2.0f, 3.0f}, .param1 = 1.5f, .steps = 2},
};

}  // namespace ice_goldens
