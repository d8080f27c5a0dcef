// The golden traces of the crush numbers: each request on the words 1, 2,
// 3, 4 and one step of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps 1 --dt 1/60" prints it: the pieces of the spawn, the effects, the
// sounds, what lives after the step and the random words. Every piece,
// effect, sound and the final words were checked against the effects'
// rules by an independent replay (fixtures/check_crush_traces.py).
// CRUSH_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/crush/crush_goldens.h"

namespace effect_crush_trace_test {

TEST(CrushTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(crush_goldens::kGoldens, "effect/catalogue/crush/fixtures",
                                  "CRUSH_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(CrushTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(crush_goldens::kGoldens);
}

}  // namespace effect_crush_trace_test
