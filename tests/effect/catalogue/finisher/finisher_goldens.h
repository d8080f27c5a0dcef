#pragma once

// The requests of the finisher numbers' golden traces: seed 1, 2, 3, 4 and
// steps of 1/60 s. The world ends run to their end (200 steps, 3.33 s). On
// the trace stage no file kinds are set, so no mesh loads: the iceberg and
// the tempest end at their first update (their whole run), giving back
// their camera shares with a field fade; the catastrophe shows its spawn
// and first update, which has no time, and the wind column its spawn.

#include "effect/catalogue/shared/trace_goldens.h"

namespace finisher_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_finisher_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 419, .position = {1.0f, 2.0f, 3.0f}, .steps = 200},
    {.number = 420, .steps = 200},
    {.number = 421, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .steps = 0},
    {.number = 423, .position = {1.0f, 0.0f, -2.0f}, .scale = 1.5f},
    {.number = 425, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 426, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f},
    {.number = 427},
};

}  // namespace finisher_goldens
