#pragma once

// The requests of the squall numbers' golden traces: seed 1, 2, 3, 4 and
// one step of 1/60 s (every effect's first update, with no time).

#include "effect/catalogue/shared/trace_goldens.h"

namespace squall_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_squall_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 48},
    {.number = 52, .scale = 1.0f, .param1 = 3.0f, .param2 = 1.0f},
    {.number = 414},
    {.number = 4},
    {.number = 601, .scale = 0.0f},
    {.number = 63, .target = {6.0f, 0.0f, 8.0f}, .scale = 0.0f, .param1 = 0.3f},
    {.number = 64, .target = {6.0f, 0.0f, 8.0f}, .scale = 0.0f},
    {.number = 589},
    {.number = 594},
};

}  // namespace squall_goldens
