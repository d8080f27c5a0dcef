// The golden traces of the strike numbers: each request on the words 1, 2,
// 3, 4 and one or two steps of 1/60 s, as "gametool effect trace N --seed
// 1,2,3,4 --steps K ..." prints it, here with a drawing device current so
// that the rings and cylinders (procedural models, whose buffers need one)
// are built and traced: the pieces of the spawn, the effects, the sounds,
// what lives after the last step and the random words. Every piece, effect,
// sound and the final words were checked against the effects' and helpers'
// rules by an independent replay (fixtures/check_strike_traces.py).
// STRIKE_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/strike/strike_goldens.h"

namespace effect_strike_trace_test {

class EffectStrikeTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectStrikeTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(strike_goldens::kStrikeGoldens,
                                  "effect/catalogue/strike/fixtures", "STRIKE_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectStrikeTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(strike_goldens::kStrikeGoldens);
}

}  // namespace effect_strike_trace_test
