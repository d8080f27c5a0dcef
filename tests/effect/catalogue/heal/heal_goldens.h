#pragma once

// The requests of the healing numbers' golden traces and the driver they
// run on: seed 1, 2, 3, 4 and steps of 1/60 s, each at (1, 2, 3) and scale
// 1. The light bursts (7, 10) stop before the stand-ins of the effects not
// built yet draw anything (0.06 s), the rainbow aura (372) with its rising
// pillar's first streaks and shell at the same time; the
// sparkling spiral (348) runs past its burst at 0.7 s, the point cures
// (213, 214) and the aria (666) past 0.4 s, the simple heal (281) past its
// first flash step; the healing spirals (22, 523) make their first spiral
// steps and the streaks and sparks (691) are traced as they are made; the
// healings without bursts (20, 24, 621) of height p1 = 2 make their first
// crosses, the area heal (23) runs past its crossing at 7/15 s into its
// bursts, the healing rain (390) is traced as it is made; the leaf
// healings (392, 393) run until every leaf fountain has made its leaves.

#include "effect/catalogue/shared/trace_goldens.h"

namespace heal_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_heal_traces.py) lists them.
inline constexpr golden_t kHealGoldens[] = {
    {.number = 7, .position = {1.0f, 2.0f, 3.0f}, .steps = 4},
    {.number = 10, .position = {1.0f, 2.0f, 3.0f}, .steps = 4},
    {.number = 22, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 3},
    {.number = 213, .position = {1.0f, 2.0f, 3.0f}, .steps = 26},
    {.number = 214, .position = {1.0f, 2.0f, 3.0f}, .steps = 26},
    {.number = 281, .position = {1.0f, 2.0f, 3.0f}, .steps = 8},
    {.number = 348, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 44},
    {.number = 372, .position = {1.0f, 2.0f, 3.0f}, .param2 = 1.0f, .steps = 4},
    {.number = 523, .position = {1.0f, 2.0f, 3.0f}, .steps = 3},
    {.number = 666, .position = {1.0f, 2.0f, 3.0f}, .variant = 1, .param1 = 1.0f, .steps = 26},
    {.number = 691, .position = {1.0f, 2.0f, 3.0f}, .param1 = 1.0f, .steps = 1},
    {.number = 20, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 3},
    {.number = 23, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 36},
    {.number = 24, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 3},
    {.number = 390, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 1},
    {.number = 621, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 3},
    {.number = 392, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 28},
    {.number = 393, .position = {1.0f, 2.0f, 3.0f}, .param1 = 2.0f, .steps = 28},
};

}  // namespace heal_goldens
