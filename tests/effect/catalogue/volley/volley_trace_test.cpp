// The golden traces of the volley numbers: each request on the words 1, 2,
// 3, 4 and one step of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps 1 ..." prints it: the effects of the spawn, the sounds, what
// lives after the step and the random words. Every effect, sound and the
// final words were checked against the effects' rules by an independent
// replay (fixtures/check_volley_traces.py). VOLLEY_TRACE_OUT names a
// folder to write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/volley/volley_goldens.h"

namespace volley_trace_test {

TEST(VolleyTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(volley_goldens::kGoldens, "effect/catalogue/volley/fixtures",
                                  "VOLLEY_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(VolleyTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(volley_goldens::kGoldens);
}

}  // namespace volley_trace_test
