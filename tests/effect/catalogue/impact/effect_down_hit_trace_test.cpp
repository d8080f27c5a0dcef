// The golden traces of the blow along a direction (553), the ground spark
// burst (555), the hit flash with its downward blow (610) and the ring
// burst (635): each request on the words 1, 2, 3, 4 and steps of 1/60 s,
// as "gametool effect trace N --seed 1,2,3,4 --steps K --pos X,Y,Z --rot A
// --scale S" prints it, here with a drawing device current so that the
// cones, tubes and rings (procedural models) are built and traced: the
// pieces of the spawn, the effects, the sounds, what lives after the last
// step and the random words. Every piece, effect, sound and the final
// words were checked against the effects' and helpers' rules by an
// independent replay (fixtures/check_impact_traces.py). IMPACT_TRACE_OUT
// names a folder to write fresh traces to, for a look before they are
// stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/impact/impact_goldens.h"

namespace effect_down_hit_trace_test {

class EffectDownHitTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectDownHitTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(impact_goldens::kDownHitGoldens,
                                  "effect/catalogue/impact/fixtures", "IMPACT_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectDownHitTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(impact_goldens::kDownHitGoldens);
}

}  // namespace effect_down_hit_trace_test
