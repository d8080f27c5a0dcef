#pragma once

// The requests of the barrage numbers' golden traces: seed 1, 2, 3, 4,
// steps of 1/60 s, all at (1, 2, 3): one step for the shot, the shear hits
// (whose hit makes its flashes and spray in its first update) and the
// explosion bursts (whose emitters make nothing in their first update,
// which has no time); four for the needle row, whose time reaches 0.05 s,
// the first needle's, in the fourth.

#include "effect/catalogue/shared/trace_goldens.h"

namespace barrage_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_barrage_traces.py) lists them.
inline constexpr golden_t kGoldens[] = {
    {.number = 209, .position = {1.0f, 2.0f, 3.0f}, .angle = 1.0f, .param1 = 2.0f},
    {.number = 186, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 465, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 187, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 386, .position = {1.0f, 2.0f, 3.0f}},
    {.number = 190, .position = {1.0f, 2.0f, 3.0f}, .angle = 0.5f, .scale = 20.0f, .steps = 4},
};

}  // namespace barrage_goldens
