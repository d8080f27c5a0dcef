#pragma once

// The requests of the fire numbers' golden traces, and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s, one (every effect's first
// update, with no time) for the burst, eight for the others (their puffs
// and after-images, the breaths' puffs, the ground flame's first column).

#include "effect/catalogue/shared/trace_goldens.h"

namespace fire_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_fire_traces.py) lists them.
inline constexpr golden_t kFireGoldens[] = {
    {.number = 110, .position = {0.0f, 6.0f, 0.0f}, .angle = 1.0f, .param1 = -1.0f, .steps = 8},
    {.number = 117, .position = {0.0f, 4.0f, 0.0f}, .angle = 1.0f, .param2 = 5.0f, .steps = 8},
    {.number = 118, .position = {0.0f, 2.0f, 0.0f}, .param1 = 0.25f, .steps = 8},
    {.number = 119, .position = {0.0f, 6.0f, 0.0f}, .angle = 1.0f, .param1 = 0.25f, .steps = 8},
    {.number = 121, .position = {0.0f, 9.0f, 0.0f}, .param1 = 0.5f},
    {.number = 143, .angle = 1.0f, .param1 = 3.0f, .steps = 8},
    {.number = 216,
     .position = {0.0f, 1.0f, 0.0f},
     .target = {0.0f, 1.0f, 10.0f},
     .param1 = 0.5f,
     .steps = 8},
    {.number = 462,
     .position = {0.0f, 1.0f, 0.0f},
     .target = {0.0f, 1.0f, 10.0f},
     .variant = 3,
     .steps = 8},
};

}  // namespace fire_goldens
