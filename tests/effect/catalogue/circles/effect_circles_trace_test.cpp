// The golden traces of the circles' numbers: each request on the words 1,
// 2, 3, 4 in steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K ..." prints it (with a drawing device current, so the domes
// and cylinders are built): the pieces of the spawn, the effects, the
// sounds, what lives after the last step and the random words. Every
// piece, effect, sound and the final words were checked against the
// effects' rules by an independent replay (fixtures/check_circles_traces.py).
// CIRCLES_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/circles/circles_goldens.h"

namespace circles_trace_test {

class CirclesTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(CirclesTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(circles_goldens::kGoldens, "effect/catalogue/circles/fixtures",
                                  "CIRCLES_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(CirclesTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(circles_goldens::kGoldens);
}

}  // namespace circles_trace_test
