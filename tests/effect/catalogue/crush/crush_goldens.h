#pragma once

// The requests of the crush numbers' golden traces: seed 1, 2, 3, 4 and
// one step of 1/60 s (every effect's first update, with no time).

#include "effect/catalogue/shared/trace_goldens.h"

namespace crush_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_crush_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {.number = 212},
    {.number = 345},
    {.number = 346},
    {.number = 680},
};

}  // namespace crush_goldens
