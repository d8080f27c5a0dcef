#pragma once

// The requests of the ground numbers' golden traces: seed 1, 2, 3, 4 and
// steps of 1/60 s (the first with no time), enough for the emitters'
// first pieces.

#include "effect/catalogue/shared/trace_goldens.h"

namespace ground_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_ground_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {.number = 282},
    {.number = 283},
    {.number = 284},
    {.number = 287},
    {.number = 402, .steps = 8},
    {.number = 598, .steps = 8},
    {.number = 599, .steps = 14},
    {.number = 718, .steps = 2},
    {.number = 719, .param1 = 3.0f, .steps = 2},
    {.number = 720, .steps = 2},
    {.number = 721, .param1 = 1.5f, .param2 = 0.25f, .steps = 2},
    {.number = 723, .steps = 8},
};

}  // namespace ground_goldens
