#pragma once

// The requests of the flight numbers' golden traces: seed 1, 2, 3, 4 and
// one step of 1/60 s (every effect's first update, with no time), or the
// steps a row gives.

#include "effect/catalogue/shared/trace_goldens.h"

namespace flight_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_flight_traces.py) lists them: from
// (1, 0, 2) toward (12, 0, 5).
inline constexpr golden_t kGoldens[] = {
    // The rain stepped to 2.5 s: its 700 drops made, the rain ended.
    {.number = 422, .position = {1.0f, 0.0f, 2.0f}, .target = {12.0f, 0.0f, 5.0f}, .steps = 151},
    {.number = 424, .position = {1.0f, 0.0f, 2.0f}},
    {.number = 436, .position = {1.0f, 0.0f, 2.0f}, .target = {12.0f, 0.0f, 5.0f}},
    {.number = 439, .position = {1.0f, 0.0f, 2.0f}, .target = {12.0f, 0.0f, 5.0f}, .scale = 2.0f},
    {.number = 440, .position = {1.0f, 0.0f, 2.0f}, .target = {12.0f, 0.0f, 5.0f}, .scale = 2.0f},
    {.number = 445, .position = {1.0f, 0.0f, 2.0f}, .target = {12.0f, 0.0f, 5.0f}, .scale = 4.0f},
    {.number = 447, .position = {1.0f, 0.0f, 2.0f}, .target = {12.0f, 0.0f, 5.0f}, .scale = 4.0f},
    // Handed back inactive: the trace activates it and steps it 1 s.
    {.number = 687, .position = {1.0f, 0.0f, 2.0f}, .scale = 2.0f, .variant = 5, .steps = 61},
};

}  // namespace flight_goldens
