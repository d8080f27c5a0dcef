// The golden traces of the volley numbers: each request on the words 1, 2,
// 3, 4 and steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K ..." prints it, here with a drawing device current: the pieces
// of the spawn, the effects, the sounds, what lives after the last step and
// the random words. Every piece, effect, sound and the final words were
// checked against the effects' and helpers' rules by an independent replay
// (fixtures/check_volley_traces.py). VOLLEY_TRACE_OUT names a folder to
// write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/volley/volley_goldens.h"

namespace effect_volley_trace_test {

class EffectVolleyTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectVolleyTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(volley_goldens::kGoldens, "effect/catalogue/volley/fixtures",
                                  "VOLLEY_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectVolleyTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(volley_goldens::kGoldens);
}

}  // namespace effect_volley_trace_test
