// The golden traces of the blow numbers: each request on the words 1, 2,
// 3, 4 and one or eight steps of 1/60 s, as "gametool effect trace N --seed
// 1,2,3,4 --steps K ..." prints it, here with a drawing device current so
// that the cones and rings (procedural models, whose buffers need one) are
// built and traced: the pieces of the spawn, the effects, the sounds, what
// lives after the last step and the random words. Every piece, effect,
// sound and the final words were checked against the effects' and helpers'
// rules by an independent replay (fixtures/check_blows_traces.py).
// BLOWS_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "device/owner_fixture.h"
#include "effect/catalogue/blows/blows_goldens.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace effect_blows_trace_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EffectBlowsTrace : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
    }
};

TEST_F(EffectBlowsTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    for (const blows_goldens::golden_t& row : blows_goldens::kBlowGoldens) {
        const std::string trace = screen_kit::trace_effect_request(
            blows_goldens::request_of(row), blows_goldens::golden_options(row), nullptr);
        const std::string name = blows_goldens::trace_name(row);
        if (const char* out = std::getenv("BLOWS_TRACE_OUT"))
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        const std::string golden = read_text(testing_support::test_source_dir() /
                                             "effect/catalogue/blows/fixtures" / name);
        if (golden.empty()) {
            ADD_FAILURE() << "no golden " << name;
            continue;
        }
        EXPECT_EQ(trace, golden) << name;
    }
}

// A rerun gives the same trace, over more steps too.
TEST_F(EffectBlowsTrace, RerunsAreAlike) {
    for (const blows_goldens::golden_t& row : blows_goldens::kBlowGoldens) {
        screen_kit::driver_options_t options = blows_goldens::golden_options(row);
        options.steps = 40;
        const tavrin::effect::EffectRequest request = blows_goldens::request_of(row);
        EXPECT_EQ(screen_kit::trace_effect_request(request, options, nullptr),
                  screen_kit::trace_effect_request(request, options, nullptr))
            << row.number;
    }
}

}  // namespace effect_blows_trace_test
