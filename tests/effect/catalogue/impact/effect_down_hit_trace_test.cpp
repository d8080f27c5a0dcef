// The golden traces of the blow along a direction (553), the ground spark
// burst (555), the hit flash with its downward blow (610) and the ring
// burst (635): each request on the words 1, 2, 3, 4 and steps of 1/60 s,
// as "gametool effect trace N --seed 1,2,3,4 --steps K --pos X,Y,Z --rot A
// --scale S" prints it, here with a drawing device current so that the
// cones, tubes and rings (procedural models) are built and traced: the
// pieces of the spawn, the effects, the sounds, what lives after the last
// step and the random words. Every piece, effect, sound and the final
// words were checked against the effects' and helpers' rules by an
// independent replay (fixtures/check_impact_traces.py). IMPACT_TRACE_OUT
// names a folder to write fresh traces to, for a look before they are
// stored.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "device/owner_fixture.h"
#include "effect/catalogue/impact/impact_goldens.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace effect_down_hit_trace_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EffectDownHitTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectDownHitTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    for (const impact_goldens::golden_t& row : impact_goldens::kDownHitGoldens) {
        const std::string trace = screen_kit::trace_effect_request(
            impact_goldens::request_of(row), impact_goldens::golden_options(row), nullptr);
        const std::string name = impact_goldens::trace_name(row);
        if (const char* out = std::getenv("IMPACT_TRACE_OUT"))
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        const std::string golden = read_text(testing_support::test_source_dir() /
                                             "effect/catalogue/impact/fixtures" / name);
        if (golden.empty()) {
            ADD_FAILURE() << "no golden " << name;
            continue;
        }
        EXPECT_EQ(trace, golden) << name;
    }
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectDownHitTrace, RerunsAreAlike) {
    for (const impact_goldens::golden_t& row : impact_goldens::kDownHitGoldens) {
        screen_kit::driver_options_t options = impact_goldens::golden_options(row);
        options.steps = 40;
        const tavrin::effect::EffectRequest request = impact_goldens::request_of(row);
        EXPECT_EQ(screen_kit::trace_effect_request(request, options, nullptr),
                  screen_kit::trace_effect_request(request, options, nullptr))
            << row.number;
    }
}

}  // namespace effect_down_hit_trace_test
