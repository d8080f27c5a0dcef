#pragma once

// The requests of the burning and travelling fires' golden traces: seed 1,
// 2, 3, 4 in steps of 1/60 s.

#include "effect/catalogue/shared/trace_goldens.h"

namespace burning_fire_goldens {

using trace_goldens::golden_t;

// As the checker (tests/effect/catalogue/spawns/fixtures/
// check_spawns_traces.py) lists them: the fire of scale 6 (size factor 1)
// over its first ring, the travelling fire over its flame and first puff.
inline constexpr golden_t kGoldens[] = {
    {.number = 60, .scale = 6.0f, .steps = 8},
    {.number = 527, .target = {5.0f, 0.0f, 0.0f}, .param1 = 0.5f, .steps = 3},
};

}  // namespace burning_fire_goldens
