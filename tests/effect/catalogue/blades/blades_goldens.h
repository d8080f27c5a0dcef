#pragma once

// The requests of the blade numbers' golden traces: seed 1, 2, 3, 4 and
// steps of 1/60 s (one for most: every effect's first update has no time,
// so the trace holds what the spawn made; the set trap's 90, to 1.5 s, with
// its flashes shown and its delayed sound heard).

#include "effect/catalogue/shared/trace_goldens.h"

namespace blades_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_blades_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 198, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 253},
    {.number = 254, .scale = 2.0f},
    {.number = 255, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f},
    {.number = 202, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 188},
    {.number = 258, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f},
    {.number = 62, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f},
    {.number = 192, .angle = -1.0f, .scale = 2.0f},
    {.number = 206, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f},
    {.number = 66},
    {.number = 389, .position = {40.0f, 40.0f, 40.0f}},
    {.number = 207, .scale = 2.0f},
    {.number = 228, .param1 = 3.0f, .param2 = 0.1f},
    {.number = 229, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .param2 = 0.05f},
    {.number = 246},
    {.number = 230, .scale = 2.0f, .param1 = 2.0f, .param2 = 0.02f},
    {.number = 378, .param1 = 3.0f, .param2 = 0.04f},
    {.number = 278, .position = {1.0f, 2.0f, 3.0f}, .scale = 4.0f, .steps = 90},
    {.number = 279, .scale = 2.0f},
    {.number = 280, .position = {1.0f, 2.0f, 3.0f}, .param1 = 0.25f},
};

}  // namespace blades_goldens
