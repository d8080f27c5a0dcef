// The golden traces of the skill numbers (the cut-ins, the bubbles, the
// whirl, the blood and the skill bursts): each request on the words 1, 2,
// 3, 4 and steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K --pos X,Y,Z --rot A --scale S --param1 P --param2 Q" prints it,
// here with a drawing device current: the pieces of the spawn and of the
// steps, the effects, the sounds and the random words. Every piece, sound
// and the final words were checked against the effects' rules by an
// independent replay (fixtures/check_skill_traces.py). SKILL_TRACE_OUT names
// a folder to write fresh traces to, for a look before they are stored.

#include <gtest/gtest.h>

#include "device/owner_fixture.h"
#include "effect/catalogue/skill/skill_goldens.h"

namespace cut_in_trace_test {

class CutInTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(CutInTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    trace_goldens::expect_goldens(skill_goldens::kSkillGoldens, "effect/catalogue/skill/fixtures",
                                  "SKILL_TRACE_OUT");
}

// A rerun gives the same trace, over more steps too.
TEST_F(CutInTrace, RerunsAreAlike) {
    trace_goldens::expect_reruns_alike(skill_goldens::kSkillGoldens);
}

}  // namespace cut_in_trace_test
