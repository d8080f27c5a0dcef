#pragma once

// The requests of the pillar, thrust, drain and mote numbers' golden
// traces: seed 1, 2, 3, 4 and one step of 1/60 s (every effect's first
// update, with no time), and the enchantment rows that now make real
// pillars.

#include "effect/catalogue/shared/trace_goldens.h"

namespace upper_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_upper_traces.py) lists them; all at the
// origin with scale 1, the thrusts at the angle 0.5, the drains onto (8, 0,
// 4).
inline constexpr golden_t kGoldens[] = {
    {.number = 41},
    {.number = 42},
    {.number = 43},
    {.number = 45},
    {.number = 148},
    {.number = 350},
    {.number = 351},
    {.number = 352},
    {.number = 353},
    {.number = 354},
    {.number = 660},
    {.number = 661},
    {.number = 458},
    {.number = 460},
    {.number = 729},
    {.number = 90, .angle = 0.5f},
    {.number = 189, .angle = 0.5f},
    {.number = 231, .angle = 0.5f},
    {.number = 259, .angle = 0.5f},
    {.number = 191, .angle = 0.5f},
    {.number = 232, .angle = 0.5f},
    {.number = 260, .angle = 0.5f},
    {.number = 233, .angle = 0.5f},
    {.number = 261, .angle = 0.5f},
    {.number = 249},
    {.number = 385, .angle = 0.5f},
    {.number = 667, .angle = 0.5f},
    {.number = 668, .angle = 0.5f},
    {.number = 72, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 81, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 82, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 311, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 313, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 315, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 316, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 567, .target = {8.0f, 0.0f, 4.0f}},
    {.number = 155, .angle = 0.5f, .param1 = 2.0f, .param2 = 3.0f},
    {.number = 83},
    {.number = 312},
    {.number = 314},
    {.number = 403},
    {.number = 453},
    {.number = 372, .param2 = 0.0f},
    {.number = 675, .variant = 4},
};

}  // namespace upper_goldens
