#pragma once

// The requests of the matter numbers' golden traces and the driver they
// run on: seed 1, 2, 3, 4 and steps of 1/60 s at (1, 2, 3). One step for
// the shapes that only spawn (the cluster, the five spikes, the ice field
// and the balls): the first update has no time, so the traces hold what
// the spawn made. Two for the glaciations, the wall and the special fires,
// whose second update passes their first 0.01 or 0.015 s mark.

#include "effect/catalogue/shared/trace_goldens.h"

namespace matter_goldens {

using trace_goldens::golden_t;

// As fixtures/check_matter_traces.py lists them.
inline constexpr golden_t kMatterGoldens[] = {
    {.number = 49, .position = {1.0f, 2.0f, 3.0f}, .steps = 2},
    {.number = 101, .position = {1.0f, 2.0f, 3.0f}, .steps = 2},
    {.number = 146, .position = {1.0f, 2.0f, 3.0f}, .steps = 2},
    {.number = 336, .position = {1.0f, 2.0f, 3.0f}, .scale = 1.5f, .steps = 1},
    {.number = 488, .position = {1.0f, 2.0f, 3.0f}, .steps = 1},
    {.number = 535, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f, .steps = 2},
    {.number = 673, .position = {1.0f, 2.0f, 3.0f}, .scale = 0.5f, .steps = 1},
    {.number = 690, .position = {1.0f, 2.0f, 3.0f}, .scale = 1.5f, .steps = 1},
    {.number = 98, .position = {1.0f, 2.0f, 3.0f}, .scale = 10.0f, .steps = 2},
    {.number = 670, .position = {1.0f, 2.0f, 3.0f}, .param1 = 0.5f, .steps = 2},
};

}  // namespace matter_goldens
