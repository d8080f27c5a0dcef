#pragma once

// The requests of the circles' golden traces: seed 1, 2, 3, 4 in steps of
// 1/60 s; the trap markers over 2 s, the capture circle over its first
// rings, the resonance over all its pulses, the rest over one step (every
// effect's first update, with no time).

#include "effect/catalogue/shared/trace_goldens.h"

namespace circles_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_circles_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 469, .position = {1.0f, 0.0f, 2.0f}, .scale = 2.0f, .steps = 120},
    {.number = 472, .steps = 120},
    {.number = 479, .scale = 1.5f, .steps = 120},
    {.number = 480, .position = {-1.0f, 0.5f, 0.0f}, .steps = 120},
    {.number = 662, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f},
    {.number = 664, .scale = 1.5f, .variant = 3, .param1 = 1.0f},
    {.number = 608, .position = {1.0f, 0.0f, -1.0f}, .scale = 2.0f, .variant = 3, .steps = 10},
    {.number = 581, .scale = 2.0f},
    {.number = 585, .position = {0.0f, 1.0f, 0.0f}, .scale = 1.5f, .steps = 40},
    {.number = 616},
    {.number = 654, .position = {1.0f, 0.0f, 1.0f}, .scale = 2.0f},
    {.number = 586, .scale = 1.5f},
    {.number = 645},
    {.number = 648, .position = {2.0f, 0.0f, 0.0f}, .scale = 1.5f},
};

}  // namespace circles_goldens
