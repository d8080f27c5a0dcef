#pragma once

// The requests of the pillar numbers' golden traces: seed 1, 2, 3, 4 and
// one step of 1/60 s (every effect's first update, with no time).

#include "effect/catalogue/shared/trace_goldens.h"

namespace pillar_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_pillar_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {.number = 181}, {.number = 184},
    {.number = 224}, {.number = 433},
    {.number = 182}, {.number = 195, .angle = 0.5f},
    {.number = 196}, {.number = 344, .param1 = 0.25f},
    {.number = 548}, {.number = 634},
};

}  // namespace pillar_goldens
