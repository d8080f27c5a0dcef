// The golden traces of the projectile and explosion numbers: each request
// on the words 1, 2, 3, 4 and one step of 1/60 s, as "gametool effect trace
// N --seed 1,2,3,4 --steps 1 --target 20,0,0 --param1 1 --param2 5" prints
// it, here with a drawing device current: the pieces of the spawn and of
// the first update, the effects, the sounds and the random words. Every
// piece, sound and the final words were checked against the effects' rules
// by an independent replay (fixtures/check_missile_traces.py) before they
// were stored. MISSILE_TRACE_OUT names a folder to write fresh traces to,
// for a look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/missile/missile_goldens.h"

namespace effect_missile_trace_test {

class EffectMissileTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectMissileTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(missile_goldens::kGoldens, "effect/catalogue/missile/fixtures",
                                  "MISSILE_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectMissileTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(missile_goldens::kGoldens);
}

}  // namespace effect_missile_trace_test
