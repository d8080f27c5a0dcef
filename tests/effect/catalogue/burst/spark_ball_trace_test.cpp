// The golden traces of the spark ball, knife and whirl numbers: each
// request on the words 1, 2, 3, 4 and one step of 1/60 s, as "gametool
// effect trace N --seed 1,2,3,4 --steps 1 ..." prints it, here with a
// drawing device current so that the ring models, shells and annuli
// (procedural models, whose buffers need one) are built and traced: the
// pieces of the spawn, the effects, the sounds, what lives after the step
// and the random words. Every piece, effect, sound and the final words were
// checked against the effects' and helpers' rules by an independent replay
// (fixtures/check_burst_traces.py). BURST_TRACE_OUT names a folder to write
// fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/burst/burst_goldens.h"

namespace spark_ball_trace_test {

class BurstTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(BurstTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(burst_goldens::kGoldens, "effect/catalogue/burst/fixtures",
                                  "BURST_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(BurstTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(burst_goldens::kGoldens);
}

}  // namespace spark_ball_trace_test
