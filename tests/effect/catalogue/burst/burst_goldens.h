#pragma once

// The requests of the spark ball, knife and whirl numbers' golden traces:
// seed 1, 2, 3, 4 and one step of 1/60 s (every effect's first update has
// no time, so the traces hold what the spawn made, and the ring hit's one
// step). The directed balls and strikes sit away from the origin.

#include "effect/catalogue/shared/trace_goldens.h"

namespace burst_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_burst_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 321, .position = {1.0f, 2.0f, 3.0f}, .angle = 1.0f, .param1 = 30.0f},
    {.number = 323, .position = {1.0f, 2.0f, 3.0f}, .angle = -1.0f, .param1 = -30.0f},
    {.number = 468},
    {.number = 310, .position = {10.0f, 20.0f, 30.0f}, .angle = 1.0f, .param1 = 60.0f},
    {.number = 733},
    {.number = 679},
    {.number = 157},
    {.number = 204, .position = {1.0f, 2.0f, 3.0f}, .angle = -1.0f, .param1 = -30.0f},
    {.number = 435},
    {.number = 727},
    {.number = 185},
    {.number = 205},
    {.number = 201, .position = {10.0f, 20.0f, 30.0f}, .angle = 1.0f, .param1 = 45.0f},
    {.number = 677, .position = {10.0f, 20.0f, 30.0f}},
    {.number = 144, .position = {10.0f, 20.0f, 30.0f}, .angle = 0.5f},
};

}  // namespace burst_goldens
