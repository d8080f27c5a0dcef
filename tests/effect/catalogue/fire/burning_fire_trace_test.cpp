// The golden traces of the burning fire (60) and the travelling fire
// (527): each request on the words 1, 2, 3, 4 in steps of 1/60 s, as
// "gametool effect trace N --seed 1,2,3,4 --steps K ..." prints it. Every
// piece, effect, sound and the final words were checked against the fires'
// rules by an independent replay
// (tests/effect/catalogue/spawns/fixtures/check_spawns_traces.py).
// BURNING_FIRE_TRACE_OUT names a folder to write fresh traces to, for a
// look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/fire/burning_fire_goldens.h"

namespace burning_fire_trace_test {

// A drawing device current, so that the cylinders (procedural models) are
// built and traced.
class BurningFireTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(BurningFireTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(burning_fire_goldens::kGoldens, "effect/catalogue/fire/fixtures",
                                  "BURNING_FIRE_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(BurningFireTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(burning_fire_goldens::kGoldens);
}

}  // namespace burning_fire_trace_test
