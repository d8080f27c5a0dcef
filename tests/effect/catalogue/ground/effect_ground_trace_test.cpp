// The golden traces of the ground numbers: each request on the words 1, 2,
// 3, 4 in steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K ..." prints it: the pieces of the spawn (the fire's run-ahead
// puffs), the effects, the sounds, the pieces alive after the last step
// and the random words. Every piece, effect, sound and the final words were
// checked against the effects' rules by an independent replay
// (fixtures/check_ground_traces.py). GROUND_TRACE_OUT names a folder to
// write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/ground/ground_goldens.h"

namespace effect_ground_trace_test {

TEST(GroundTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(ground_goldens::kGoldens, "effect/catalogue/ground/fixtures",
                                  "GROUND_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(GroundTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(ground_goldens::kGoldens);
}

}  // namespace effect_ground_trace_test
