// The golden traces of the squall numbers: each request on the words 1, 2,
// 3, 4 and one step of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps 1 --dt 1/60" prints it, here with a drawing device current so
// that the crystals and rings are built: the pieces of the spawn, the effects, the
// sounds, what lives after the step and the random words. Every piece,
// effect, sound and the final words were checked against the effects'
// rules by an independent replay (fixtures/check_squall_traces.py).
// SQUALL_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/squall/squall_goldens.h"

namespace squall_trace_test {

class SquallTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(SquallTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(squall_goldens::kGoldens, "effect/catalogue/squall/fixtures",
                                  "SQUALL_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(SquallTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(squall_goldens::kGoldens);
}

}  // namespace squall_trace_test
