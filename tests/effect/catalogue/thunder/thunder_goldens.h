#pragma once

// The requests of the wind and lightning numbers' golden traces, and the
// driver they run on: seed 1, 2, 3, 4 and steps of 1/60 s, one (every
// effect's first update, with no time) for most, two for the tornado (its
// first five swirls) and the sonics (their first gust), three for the
// thunder storm (its first three strikes).

#include "effect/catalogue/shared/trace_goldens.h"

namespace thunder_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_thunder_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {.number = 59, .steps = 2},
    {.number = 341},
    {.number = 57, .steps = 2},
    {.number = 58, .steps = 2},
    {.number = 102, .param1 = 0.5f},
    {.number = 103, .angle = 0.5f, .param1 = 50.0f},
    {.number = 538, .steps = 3},
    {.number = 681},
    {.number = 104, .angle = 1.0f, .param1 = 1.0f, .param2 = 1.0f},
    {.number = 489},
};

}  // namespace thunder_goldens
