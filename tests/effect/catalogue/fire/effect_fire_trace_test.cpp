// The golden traces of the fire numbers: each request on the words 1, 2,
// 3, 4 and eight steps of 1/60 s (one for the burst, whose explosion comes
// at 0.5 s), as "gametool effect trace N --seed 1,2,3,4 --steps 8 ..."
// prints it: the pieces of the spawn, the effects, the sounds, what lives
// after the last step and the random words. Every piece, effect, sound and
// the final words were checked against the effects' and helpers' rules by
// an independent replay (fixtures/check_fire_traces.py). FIRE_TRACE_OUT names a folder to
// write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/fire/fire_goldens.h"

namespace effect_fire_trace_test {

TEST(EffectFireTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(fire_goldens::kFireGoldens, "effect/catalogue/fire/fixtures",
                                  "FIRE_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(EffectFireTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(fire_goldens::kFireGoldens);
}

}  // namespace effect_fire_trace_test
