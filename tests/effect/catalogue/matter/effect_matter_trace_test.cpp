// The golden traces of the matter numbers: each request on the words 1, 2,
// 3, 4 and steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K --pos 1,2,3 --rot A --scale S --param1 P" prints it, here with
// a drawing device current so that the ice models are built: the pieces
// of the spawn and of the steps, the effects, the sounds and the random
// words. Every piece, sound and the final words were checked against the
// effects' rules by an independent replay
// (fixtures/check_matter_traces.py). MATTER_TRACE_OUT names a folder to
// write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/matter/matter_goldens.h"

namespace effect_matter_trace_test {

class EffectMatterTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectMatterTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(matter_goldens::kMatterGoldens,
                                  "effect/catalogue/matter/fixtures", "MATTER_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too (each run has its own
// runtime, so the glaciations make their direction table again).
TEST_F(EffectMatterTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(matter_goldens::kMatterGoldens);
}

}  // namespace effect_matter_trace_test
