// The golden traces of the arrow and flash numbers: each request on the words 1, 2,
// 3, 4 and one step of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps 1 ..." prints it: the pieces of the spawn, the effects, the
// sounds, what lives after the step and the random words. Every piece,
// effect, sound and the final words were checked against the helpers'
// rules by an independent replay (fixtures/check_arrow_traces.py).
// ARROW_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/arrow/arrow_goldens.h"

namespace effect_flash_trace_test {

TEST(EffectFlashTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(arrow_goldens::kGoldens, "effect/catalogue/arrow/fixtures",
                                  "ARROW_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(EffectFlashTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(arrow_goldens::kGoldens);
}

}  // namespace effect_flash_trace_test
