// The golden traces of the spells' numbers: each request on the words 1, 2,
// 3, 4 in steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K --pos 1,2,3 ..." prints it: the effects, the sounds, every
// billboard alive after the last step and the random words. Every line was
// checked against the effects' rules by an independent replay
// (fixtures/check_spells_traces.py). SPELLS_TRACE_OUT names a folder to
// write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/spells/spells_goldens.h"

namespace spells_trace_test {

TEST(SpellsTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(spells_goldens::kGoldens, "effect/catalogue/spells/fixtures",
                                  "SPELLS_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(SpellsTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(spells_goldens::kGoldens);
}

}  // namespace spells_trace_test
