#pragma once

// The requests of the spells' golden traces: seed 1, 2, 3, 4 and steps of
// 1/60 s at (1, 2, 3) with scale 1 (the first step has no time, so three
// steps reach 1/30 s: the cures' first emission, the revivals' first
// falling cross, the first fortune's first sparkle, the chant aura's first
// sparks).

#include "effect/catalogue/shared/trace_goldens.h"

namespace spells_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_spells_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 25, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 3},
    {.number = 27, .position = {1.0f, 2.0f, 3.0f}, .steps = 3},
    {.number = 28, .position = {1.0f, 2.0f, 3.0f}, .steps = 1},
    {.number = 89, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 3},
    {.number = 211, .position = {1.0f, 2.0f, 3.0f}, .steps = 3},
    {.number = 317, .position = {1.0f, 2.0f, 3.0f}, .param1 = 1.0f, .steps = 3},
    {.number = 366, .position = {1.0f, 2.0f, 3.0f}, .steps = 3},
    {.number = 416, .position = {1.0f, 2.0f, 3.0f}, .steps = 3},
    {.number = 590, .position = {1.0f, 2.0f, 3.0f}, .steps = 1},
    {.number = 730, .position = {1.0f, 2.0f, 3.0f}, .steps = 3},
};

}  // namespace spells_goldens
