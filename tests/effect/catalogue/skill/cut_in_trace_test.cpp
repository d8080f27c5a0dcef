// The golden traces of the skill numbers (the cut-ins, the bubbles, the
// whirl, the blood and the skill bursts): each request on the words 1, 2,
// 3, 4 and steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K --pos X,Y,Z --rot A --scale S --param1 P --param2 Q" prints it,
// here with a drawing device current: the pieces of the spawn and of the
// steps, the effects, the sounds and the random words. Every piece, sound
// and the final words were checked against the effects' rules by an
// independent replay (fixtures/check_skill_traces.py). SKILL_TRACE_OUT names
// a folder to write fresh traces to, for a look before they are stored.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "device/owner_fixture.h"
#include "effect/catalogue/skill/skill_goldens.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace cut_in_trace_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CutInTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(CutInTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    for (const skill_goldens::golden_t& row : skill_goldens::kSkillGoldens) {
        const std::string trace = screen_kit::trace_effect_request(
            skill_goldens::request_of(row), skill_goldens::golden_options(row), nullptr);
        const std::string name = skill_goldens::trace_name(row);
        if (const char* out = std::getenv("SKILL_TRACE_OUT"))
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        const std::string golden = read_text(testing_support::test_source_dir() /
                                             "effect/catalogue/skill/fixtures" / name);
        if (golden.empty()) {
            ADD_FAILURE() << "no golden " << name;
            continue;
        }
        EXPECT_EQ(trace, golden) << name;
    }
}

// A rerun gives the same trace, over more steps too.
TEST_F(CutInTrace, RerunsAreAlike) {
    for (const skill_goldens::golden_t& row : skill_goldens::kSkillGoldens) {
        screen_kit::driver_options_t options = skill_goldens::golden_options(row);
        options.steps = 40;
        const tavrin::effect::EffectRequest request = skill_goldens::request_of(row);
        EXPECT_EQ(screen_kit::trace_effect_request(request, options, nullptr),
                  screen_kit::trace_effect_request(request, options, nullptr))
            << row.number;
    }
}

}  // namespace cut_in_trace_test
