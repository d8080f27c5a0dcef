// The golden traces of the flight numbers: each request on the words 1, 2,
// 3, 4 and one step of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps 1 ..." prints it: the effects of the spawn, the sounds, what
// lives after the step and the random words. Every effect, sound and the
// final words were checked against the effects' rules by an independent
// replay (fixtures/check_flight_traces.py). FLIGHT_TRACE_OUT names a
// folder to write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "effect/catalogue/flight/flight_goldens.h"

namespace flight_trace_test {

TEST(FlightTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(flight_goldens::kGoldens, "effect/catalogue/flight/fixtures",
                                  "FLIGHT_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST(FlightTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(flight_goldens::kGoldens);
}

}  // namespace flight_trace_test
