#pragma once

// The requests of the volley numbers' golden traces: seed 1, 2, 3, 4 and
// steps of 1/60 s; one step each (every first update has no time, so the
// trace holds what the spawn made and what the first updates add: the
// tiger beams' trails, the fireball's first look), three for the tiger
// beams (the third crosses the first 1/45 s: a spark from each head). The maple vortex is
// checked at its spawn: its fire vortex's models and every leaf.

#include "effect/catalogue/shared/trace_goldens.h"

namespace volley_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_volley_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 95, .position = {1.0f, 0.5f, -2.0f}},
    {.number = 401, .scale = 1.5f},
    {.number = 400,
     .position = {0.0f, 1.0f, 0.0f},
     .target = {10.0f, 1.0f, 5.0f},
     .scale = 2.0f,
     .variant = 7,
     .param1 = 0.4f,
     .steps = 3},
    {.number = 676, .target = {0.0f, 0.0f, 20.0f}, .scale = 0.0f, .param1 = 0.5f},
    {.number = 492},
    {.number = 597, .position = {1.0f, 0.0f, 1.0f}},
    {.number = 602, .scale = 0.0f},
    {.number = 595, .position = {1.0f, 0.0f, -1.0f}},
};

}  // namespace volley_goldens
