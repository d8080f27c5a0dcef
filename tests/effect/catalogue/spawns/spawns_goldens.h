#pragma once

// The requests of the small spawns' and hit bursts' golden traces: seed 1,
// 2, 3, 4 in steps of 1/60 s.

#include "effect/catalogue/shared/trace_goldens.h"

namespace spawns_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_spawns_traces.py) lists them; all at the
// origin. The light bursts' rows end before their first update.
inline constexpr golden_t kGoldens[] = {
    {.number = 2, .scale = 1.5f},
    {.number = 3, .scale = 2.0f},
    {.number = 5, .variant = 3, .steps = 0},
    {.number = 13, .param1 = 0.5f},
    {.number = 16, .param1 = 0.5f},
    {.number = 17},
    {.number = 84},
    {.number = 620, .param1 = -1.0f},
    {.number = 717},
    {.number = 722, .steps = 0},
};

}  // namespace spawns_goldens
