// The golden traces of the arrow and flash numbers: each request on the words 1, 2,
// 3, 4 and one step of 1/60 s, as "gametool effect trace N --seed 1,2,3,4
// --steps 1 ..." prints it: the pieces of the spawn, the effects, the
// sounds, what lives after the step and the random words. Every piece,
// effect, sound and the final words were checked against the helpers'
// rules by an independent replay (fixtures/check_arrow_traces.py).
// ARROW_TRACE_OUT names a folder to write fresh traces to, for a look
// before they are stored.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/arrow/arrow_goldens.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace effect_flash_trace_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EffectFlashTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    for (const arrow_goldens::golden_t& row : arrow_goldens::kGoldens) {
        const std::string trace = screen_kit::trace_effect_request(
            arrow_goldens::request_of(row), arrow_goldens::golden_options(row), nullptr);
        const std::string name = arrow_goldens::trace_name(row);
        if (const char* out = std::getenv("ARROW_TRACE_OUT"))
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        const std::string golden = read_text(testing_support::test_source_dir() /
                                             "effect/catalogue/arrow/fixtures" / name);
        if (golden.empty()) {
            ADD_FAILURE() << "no golden " << name;
            continue;
        }
        EXPECT_EQ(trace, golden) << name;
    }
}

// A rerun gives the same trace, over more steps too.
TEST(EffectFlashTrace, RerunsAreAlike) {
    for (const arrow_goldens::golden_t& row : arrow_goldens::kGoldens) {
        screen_kit::driver_options_t options = arrow_goldens::golden_options(row);
        options.steps = 40;
        const tavrin::effect::EffectRequest request = arrow_goldens::request_of(row);
        EXPECT_EQ(screen_kit::trace_effect_request(request, options, nullptr),
                  screen_kit::trace_effect_request(request, options, nullptr))
            << row.number;
    }
}

}  // namespace effect_flash_trace_test
