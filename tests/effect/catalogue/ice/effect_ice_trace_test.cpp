// The golden traces of the ice needle, orb, blizzard, snow vortex and black
// hole numbers: each request on the words 1, 2, 3, 4 and steps of 1/60 s, as
// "gametool effect trace N --seed 1,2,3,4 --steps K --pos 1,2,3 --rot A
// --scale S --variant V --param1 P" prints it, here with a drawing device
// current so that the crystals and the vortex's cylinders are built: the
// pieces of the spawn and of the steps, the effects, the sounds and the
// random words. Every piece, sound and the final words were checked
// against the effects' rules by independent replays
// (fixtures/check_orb_traces.py, check_needle_traces.py,
// check_blizzard_traces.py and check_vortex_traces.py). ICE_TRACE_OUT names
// a folder to write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/ice/ice_goldens.h"

namespace effect_ice_trace_test {

class EffectIceTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectIceTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(ice_goldens::kIceGoldens, "effect/catalogue/ice/fixtures",
                                  "ICE_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectIceTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(ice_goldens::kIceGoldens);
}

}  // namespace effect_ice_trace_test
