// The golden traces of the pillar, thrust, drain and mote numbers: each
// request on the words 1, 2, 3, 4 and one step of 1/60 s, as "gametool
// effect trace N --seed 1,2,3,4 --steps 1 ..." prints it: the pieces of the
// spawn, the effects, the sounds, what lives after the step and the random
// words. Every piece, effect, sound and the final words were checked
// against the effects' and helpers' rules by an independent replay
// (fixtures/check_upper_traces.py). UPPER_TRACE_OUT names a folder to write
// fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/upper/upper_goldens.h"

namespace effect_upper_trace_test {

TEST(UpperTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(upper_goldens::kGoldens, "effect/catalogue/upper/fixtures",
                                  "UPPER_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(UpperTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(upper_goldens::kGoldens);
}

}  // namespace effect_upper_trace_test
