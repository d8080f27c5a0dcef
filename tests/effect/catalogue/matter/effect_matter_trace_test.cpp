// The golden traces of the matter numbers: each request on the words 1, 2,
// 3, 4 and steps of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps K --pos 1,2,3 --rot A --scale S --param1 P" prints it, here with
// a drawing device current so that the ice models are built: the pieces
// of the spawn and of the steps, the effects, the sounds and the random
// words. Every piece, sound and the final words were checked against the
// effects' rules by an independent replay
// (fixtures/check_matter_traces.py). MATTER_TRACE_OUT names a folder to
// write fresh traces to, for a look before they are stored.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "device/owner_fixture.h"
#include "effect/catalogue/matter/matter_goldens.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace effect_matter_trace_test {

std::string read_golden(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EffectMatterTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectMatterTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    for (const matter_goldens::golden_t& row : matter_goldens::kMatterGoldens) {
        const std::string trace = screen_kit::trace_effect_request(
            matter_goldens::request_of(row), matter_goldens::golden_options(row), nullptr);
        const std::string name = matter_goldens::trace_name(row);
        if (const char* out = std::getenv("MATTER_TRACE_OUT"))
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        const std::string golden = read_golden(testing_support::test_source_dir() /
                                               "effect/catalogue/matter/fixtures" / name);
        if (golden.empty()) {
            ADD_FAILURE() << "no golden " << name;
            continue;
        }
        EXPECT_EQ(trace, golden) << name;
    }
}

// A rerun gives the same trace, over more steps too (each run has its own
// runtime, so the glaciations make their direction table again).
TEST_F(EffectMatterTrace, RerunsAreAlike) {
    for (const matter_goldens::golden_t& row : matter_goldens::kMatterGoldens) {
        screen_kit::driver_options_t options = matter_goldens::golden_options(row);
        options.steps = 40;
        const tavrin::effect::EffectRequest request = matter_goldens::request_of(row);
        EXPECT_EQ(screen_kit::trace_effect_request(request, options, nullptr),
                  screen_kit::trace_effect_request(request, options, nullptr))
            << row.number;
    }
}

}  // namespace effect_matter_trace_test
