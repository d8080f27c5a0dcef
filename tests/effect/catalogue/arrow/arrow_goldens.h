#pragma once

// The requests of the arrow and flash numbers' golden traces, and the
// driver they run on: seed 1, 2, 3, 4 and one step of 1/60 s (every
// effect's first update, with no time). The arrows fly from the origin to
// (8, 0, 4) in p1 = 0.5 s with p2 = 1 (an arc of 1, or the energy flag).
// The lightning thrust goes along the angle 0.5; the planet spark comes
// back unregistered and is activated.

#include "effect/catalogue/shared/trace_goldens.h"

namespace arrow_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_arrow_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {.number = 177, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 407, .target = {8.0f, 0.0f, 4.0f}, .variant = 3, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 688, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 69, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 70, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 74, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 76, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 272, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 273, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 593, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 604, .target = {8.0f, 0.0f, 4.0f}, .angle = 0.5f, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 105, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
    {.number = 242, .target = {8.0f, 0.0f, 4.0f}, .param1 = 0.5f, .param2 = 1.0f},
};

}  // namespace arrow_goldens
