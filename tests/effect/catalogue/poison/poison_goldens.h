#pragma once

// The requests of the poison numbers' golden traces: seed 1, 2, 3, 4 and
// steps of 1/60 s.

#include "effect/catalogue/shared/trace_goldens.h"

namespace poison_goldens {

using trace_goldens::golden_t;

// As the checker (fixtures/check_poison_traces.py) lists them; all at the
// origin with scale 1 unless given. The drain of 92 is traced at its spawn
// only (its orbs' flight is the rising motes' checker's).
inline constexpr golden_t kGoldens[] = {
    {.number = 29},  {.number = 30},  {.number = 31},
    {.number = 32},  {.number = 33},  {.number = 34},
    {.number = 35},  {.number = 37},  {.number = 38, .steps = 3},
    {.number = 39},  {.number = 40},  {.number = 92, .steps = 0},
    {.number = 93},  {.number = 94},  {.number = 355},
    {.number = 356}, {.number = 357}, {.number = 360},
    {.number = 361}, {.number = 362}, {.number = 363},
    {.number = 364}, {.number = 365}, {.number = 388},
    {.number = 391}, {.number = 395}, {.number = 396},
    {.number = 397}, {.number = 583}, {.number = 655},
    {.number = 665}, {.number = 728},
};

}  // namespace poison_goldens
