// The golden traces of the wind and lightning numbers: each request on the
// words 1, 2, 3, 4 and one step of 1/60 s (two for the tornado and the
// sonics, three for the storm), as
// "gametool effect trace N --seed 1,2,3,4 --steps 1 ..." prints it: the
// pieces of the spawn, the effects, the sounds, what lives after the last
// step and the random words. Every piece, effect, sound and the final words
// were checked against the effects' and helpers' rules by an independent
// replay (fixtures/check_thunder_traces.py). THUNDER_TRACE_OUT names a
// folder to write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/thunder/thunder_goldens.h"

namespace effect_thunder_trace_test {

TEST(EffectThunderTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(thunder_goldens::kGoldens, "effect/catalogue/thunder/fixtures",
                                  "THUNDER_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too; 681 twice in a row
// gives the same trace and leaves the words as they were.
TEST(EffectThunderTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(thunder_goldens::kGoldens);
}

}  // namespace effect_thunder_trace_test
