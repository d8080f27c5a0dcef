// The golden traces of the blade numbers: each request on the words 1, 2,
// 3, 4 in steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K ..." prints it, here with a drawing device current so that the
// ground rings and whirl shells (procedural models, whose buffers need one)
// are built and traced: the pieces of the spawn, the effects, the sounds,
// what lives after the steps and the random words. Every piece, effect,
// sound and the final words were checked against the effects' and helpers'
// rules by an independent replay (fixtures/check_blades_traces.py).
// BLADES_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/blades/blades_goldens.h"

namespace blades_trace_test {

class effect_blades_trace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(effect_blades_trace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(blades_goldens::kGoldens, "effect/catalogue/blades/fixtures",
                                  "BLADES_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(effect_blades_trace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(blades_goldens::kGoldens);
}

}  // namespace blades_trace_test
