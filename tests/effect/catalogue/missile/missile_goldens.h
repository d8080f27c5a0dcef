#pragma once

// The requests of the projectile and explosion numbers' golden traces, and
// the driver they run on: seed 1, 2, 3, 4 and one step of 1/60 s (every
// effect's first update, with no time). The arrows fly from the origin to
// (20, 0, 0) in p1 = 1 s over the midpoint raised by p2 = 5.

#include "effect/catalogue/shared/trace_goldens.h"

namespace missile_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_missile_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {.number = 19, .target = {20.0f, 0.0f, 0.0f}, .param1 = 1.0f, .param2 = 5.0f},
    {.number = 68, .target = {20.0f, 0.0f, 0.0f}, .param1 = 1.0f, .param2 = 5.0f},
    {.number = 73, .target = {20.0f, 0.0f, 0.0f}, .param1 = 1.0f, .param2 = 5.0f},
    {.number = 264},
    {.number = 383},
    {.number = 285},
    {.number = 286},
    {.number = 288},
    {.number = 289},
};

}  // namespace missile_goldens
