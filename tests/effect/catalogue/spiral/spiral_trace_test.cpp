// The golden traces of the spiral and wind burst numbers: each request on
// the words 1, 2, 3, 4 in steps of 1/60 s, as "gametool effect trace N
// --seed 1,2,3,4 --steps K ..." prints it: the pieces of the spawn, the
// effects, the sounds, what lives after the last step and the random
// words. Every piece, effect, sound and the final words were checked
// against the effects' and helpers' rules by an independent replay
// (fixtures/check_spiral_traces.py). SPIRAL_TRACE_OUT names a folder to
// write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/spiral/spiral_goldens.h"

namespace spiral_trace_test {

// A drawing device current, so that the cylinders (procedural models) are
// built and traced.
class SpiralTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(SpiralTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(spiral_goldens::kGoldens, "effect/catalogue/spiral/fixtures",
                                  "SPIRAL_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(SpiralTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(spiral_goldens::kGoldens);
}

}  // namespace spiral_trace_test
