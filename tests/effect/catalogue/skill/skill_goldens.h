#pragma once

// The requests of the skill numbers' golden traces: the cut-ins (557 the
// slash with its band, two steps; 674 lettered with a second picture and
// 406 spawned, one), the bubbles (578, eight steps, so that the first ten
// bubbles of the 0.1 s mark are made), the whirl (141), the blood scatter
// (26) and drip (467) and the skill slash and bursts (541, 543, 547), one.

#include "effect/catalogue/shared/trace_goldens.h"

namespace skill_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_skill_traces.py) lists them.
inline constexpr golden_t kSkillGoldens[] = {
    {.number = 557, .steps = 2},
    {.number = 674, .angle = -1.0f, .scale = 1.5f, .param1 = 7.0f, .param2 = 12.0f},
    {.number = 406, .angle = -2.0f, .param1 = 7.0f, .param2 = 1.0f},
    {.number = 578, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f, .steps = 8},
    {.number = 141, .position = {1.0f, 2.0f, 3.0f}, .scale = 1.5f},
    {.number = 26, .position = {1.0f, 2.0f, 3.0f}, .scale = 3.0f},
    {.number = 467, .position = {1.0f, 2.0f, 3.0f}, .scale = 1.5f},
    {.number = 541, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 543, .position = {1.0f, 2.0f, 3.0f}, .scale = 2.0f},
    {.number = 547, .position = {1.0f, 2.0f, 3.0f}, .scale = 0.0f},
};

}  // namespace skill_goldens
