// The golden traces of the storm numbers: each request on the words 1, 2,
// 3, 4 in steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K ..." prints it with a drawing device current: the pieces of
// the spawn and of the steps, the effects, the sounds, what lives after
// the last step and the random words. Every piece, effect, sound and the
// final words were checked against the effects' and helpers' rules by an
// independent replay (fixtures/check_storm_traces.py). STORM_TRACE_OUT
// names a folder to write fresh traces to, for a look before they are
// stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/storm/storm_goldens.h"

namespace effect_storm_trace_test {

class StormTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(StormTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(storm_goldens::kGoldens, "effect/catalogue/storm/fixtures",
                                  "STORM_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(StormTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(storm_goldens::kGoldens);
}

}  // namespace effect_storm_trace_test
