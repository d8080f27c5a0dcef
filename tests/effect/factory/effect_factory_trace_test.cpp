// The golden trace of the magic circle: effect 714 at the origin, scale 1,
// on the words 1, 2, 3, 4, then 60 steps of 1/60 s: its pre-warm's pieces
// after the spawn, what lives after the last step and the random words.
// The spawn's pieces and the final words were checked against the circle's
// emission by an independent replay (fixtures/check_trap_trace.py).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace effect_factory_trace_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EffectFactoryTrace, CircleTrapOnSeedOneTwoThreeFourMatchesItsGolden) {
    tavrin::effect::EffectRequest request;
    request.number = 714;
    request.scale[0] = 1.0f;
    screen_kit::driver_options_t options;
    options.steps = 60;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    const std::string trace = screen_kit::trace_effect_request(request, options, nullptr);
    const char* const name = "effect_trace_714_seed_1_2_3_4.trace";
    if (const char* out = std::getenv("EFFECT_FACTORY_TRACE_OUT"))
        std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
    const std::string golden =
        read_text(testing_support::test_source_dir() / "effect/factory/fixtures" / name);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(trace, golden);
}

// The same request twice gives the same trace.
TEST(EffectFactoryTrace, TwoRunsAreAlike) {
    tavrin::effect::EffectRequest request;
    request.number = 713;
    request.scale[0] = 2.0f;
    screen_kit::driver_options_t options;
    options.steps = 20;
    EXPECT_EQ(screen_kit::trace_effect_request(request, options, nullptr),
              screen_kit::trace_effect_request(request, options, nullptr));
}

}  // namespace effect_factory_trace_test
