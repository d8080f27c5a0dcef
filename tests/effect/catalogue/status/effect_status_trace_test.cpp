// The golden traces of the status numbers 493, 504, 511 and 513: each at
// the origin, scale 1, on the words 1, 2, 3, 4 and one step (every
// effect's first update, with no time; eight for 513, to its first rings,
// and six for 511, to its fifth streak),
// as "gametool effect trace N --seed 1,2,3,4 --steps 1 --scale 1" prints
// it: the effects and pieces of the
// spawn, the sounds, what lives after the step and the random words. Each
// was checked against the marks' and helpers' rules by an independent
// replay (fixtures/check_status_traces.py). STATUS_TRACE_OUT names a folder
// to write fresh traces to, for a look before they are stored.

#include <cstdint>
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

namespace effect_status_trace_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

screen_kit::driver_options_t golden_options(std::int32_t steps) {
    screen_kit::driver_options_t options;
    options.steps = steps;
    options.dt = 1.0 / 60.0;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    return options;
}

tavrin::effect::EffectRequest request_of(std::int32_t number) {
    tavrin::effect::EffectRequest request;
    request.number = number;
    request.scale[0] = 1.0f;
    return request;
}

TEST(EffectStatusTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    for (const std::int32_t number : {493, 504, 511, 513}) {
        // The squares over eight steps, to their first rings; the aura over
        // six, to its fifth streak.
        const std::int32_t steps = number == 513 ? 8 : number == 511 ? 6 : 1;
        const std::string trace =
            screen_kit::trace_effect_request(request_of(number), golden_options(steps), nullptr);
        const std::string name = "effect_trace_" + std::to_string(number) + "_seed_1_2_3_4.trace";
        if (const char* out = std::getenv("STATUS_TRACE_OUT"))
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        const std::string golden = read_text(testing_support::test_source_dir() /
                                             "effect/catalogue/status/fixtures" / name);
        if (golden.empty()) {
            ADD_FAILURE() << "no golden " << name;
            continue;
        }
        EXPECT_EQ(trace, golden) << name;
    }
}

// A rerun gives the same trace, over more steps too.
TEST(EffectStatusTrace, RerunsAreAlike) {
    for (const std::int32_t number : {493, 504, 511, 513}) {
        EXPECT_EQ(screen_kit::trace_effect_request(request_of(number), golden_options(40), nullptr),
                  screen_kit::trace_effect_request(request_of(number), golden_options(40), nullptr))
            << number;
    }
}

}  // namespace effect_status_trace_test
