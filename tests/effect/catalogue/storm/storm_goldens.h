#pragma once

// The requests of the storm numbers' golden traces: seed 1, 2, 3, 4 and
// steps of 1/60 s (the first update of every effect has no time, so the
// rows that follow an emitter run a few steps more).

#include "effect/catalogue/shared/trace_goldens.h"

namespace storm_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_storm_traces.py) lists them; all at (1, 2,
// 3), away from the origin, so that no traced coordinate is a rounding of
// 0.
inline constexpr golden_t kGoldens[] = {
    {.number = 47, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 569, .position = {1.0f, 2.0f, 3.0f}, .scale = 7.0f, .steps = 8},
    {.number = 210, .position = {1.0f, 2.0f, 3.0f}, .scale = 7.0f},
    {.number = 244, .position = {1.0f, 2.0f, 3.0f}, .scale = 7.0f},
    {.number = 375, .position = {1.0f, 2.0f, 3.0f}, .scale = 3.5f},
    {.number = 67, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f},
    {.number = 193, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f, .scale = 2.0f},
    {.number = 577, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f, .scale = 2.0f, .steps = 24},
    {.number = 556, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f, .steps = 4},
    {.number = 630, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f},
    {.number = 197, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .steps = 8},
    {.number = 175, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .param1 = 2.0f},
    {.number = 176, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .param1 = 2.0f},
    {.number = 451, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .param1 = 2.0f},
    {.number = 452, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .param1 = 2.0f},
    {.number = 624, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .param1 = 2.0f},
    {.number = 625, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .param1 = 2.0f},
    {.number = 626, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f, .param1 = 2.0f},
    {.number = 61, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 183, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f},
};

}  // namespace storm_goldens
