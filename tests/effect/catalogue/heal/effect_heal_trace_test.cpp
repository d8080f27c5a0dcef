// The golden traces of the healing numbers: each request on the words 1,
// 2, 3, 4 and steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K --pos 1,2,3 --scale 1 --variant V --param1 P --param2 Q" prints
// it, here with a drawing device current: the pieces of the spawn and of
// the steps, the effects, the sounds and the random words. Every piece,
// sound and the final words were checked against the effects' rules by an
// independent replay (fixtures/check_heal_traces.py) before they were
// stored. HEAL_TRACE_OUT names a folder to write fresh traces to, for a
// look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/heal/heal_goldens.h"

namespace effect_heal_trace_test {

class EffectHealTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectHealTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(heal_goldens::kHealGoldens, "effect/catalogue/heal/fixtures",
                                  "HEAL_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectHealTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(heal_goldens::kHealGoldens);
}

}  // namespace effect_heal_trace_test
