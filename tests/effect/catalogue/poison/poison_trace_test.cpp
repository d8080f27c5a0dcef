// The golden traces of the poison numbers: each request on the words 1, 2,
// 3, 4 in steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --dt 1/60 ..." prints it: the pieces of the spawn, the effects, the
// sounds, what lives after the steps and the random words. Every piece,
// effect, sound and the final words were checked against the effects' and
// helpers' rules by an independent replay (fixtures/check_poison_traces.py).
// POISON_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/poison/poison_goldens.h"

namespace poison_trace_test {

TEST(PoisonTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(poison_goldens::kGoldens, "effect/catalogue/poison/fixtures",
                                  "POISON_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(PoisonTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(poison_goldens::kGoldens);
}

}  // namespace poison_trace_test
