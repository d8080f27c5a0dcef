// The golden traces of the barrage numbers: each request on the words 1,
// 2, 3, 4 and steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --dt 1/60 --steps K --pos 1,2,3 --rot A --scale S --param1 P" prints it,
// here with a drawing device current so that the ring model and the
// crystals are built: the pieces of the spawn and of the steps, the
// effects, the sounds and the random words. Every piece, effect, sound and
// the final words were checked against the effects' and helpers' rules by
// an independent replay (fixtures/check_barrage_traces.py).
// BARRAGE_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/barrage/barrage_goldens.h"

namespace barrage_trace_test {

class BarrageTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(BarrageTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(barrage_goldens::kGoldens, "effect/catalogue/barrage/fixtures",
                                  "BARRAGE_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(BarrageTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(barrage_goldens::kGoldens);
}

}  // namespace barrage_trace_test
