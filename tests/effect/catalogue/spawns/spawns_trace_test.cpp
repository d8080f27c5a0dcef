// The golden traces of the small spawn and hit burst numbers: each request
// on the words 1, 2, 3, 4 in steps of 1/60 s, as "gametool effect trace N
// --seed 1,2,3,4 --steps K ..." prints it. Every piece, effect, sound and
// the final words were checked against the effects' and helpers' rules by
// an independent replay (fixtures/check_spawns_traces.py).
// SPAWNS_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/spawns/spawns_goldens.h"

namespace spawns_trace_test {

// A drawing device current, so that the cylinders (procedural models) are
// built and traced.
class SpawnsTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(SpawnsTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(spawns_goldens::kGoldens, "effect/catalogue/spawns/fixtures",
                                  "SPAWNS_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(SpawnsTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(spawns_goldens::kGoldens);
}

}  // namespace spawns_trace_test
