// The golden traces of the hit and explosion numbers: each number at the
// origin, scale 1, on the words 1, 2, 3, 4, then 8 steps of 1/60 s (what
// "gametool effect trace N --seed 1,2,3,4 --dt 1/60 --scale 1 --steps 8"
// prints): the pieces of the spawn, its sounds, what lives after the last
// step (the emitters' pieces among them) and the random words. Every piece
// and the final words were checked against the numbers' rows and the
// hits', emitters' and helpers' rules by an independent replay
// (fixtures/check_hit_traces.py).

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

namespace effect_hits_trace_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

screen_kit::driver_options_t golden_options() {
    screen_kit::driver_options_t options;
    options.steps = 8;
    options.dt = 1.0 / 60.0;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    return options;
}

tavrin::effect::EffectRequest request_of(std::int32_t number, float param1) {
    tavrin::effect::EffectRequest request;
    request.number = number;
    request.scale[0] = 1.0f;
    request.set_param1(param1);
    return request;
}

struct golden_row_t {
    std::int32_t number;
    float param1;
};

constexpr golden_row_t kRows[] = {
    {1, 0.0f},   {6, 0.0f},   {12, 0.0f},  {154, 3.0f}, {162, 0.0f}, {166, 0.5f},
    {171, 0.5f}, {173, 0.0f}, {290, 0.0f}, {297, 3.0f}, {482, 0.0f}, {591, 0.0f},
};

TEST(EffectHitsTrace, EveryNumberOnSeedOneTwoThreeFourMatchesItsGolden) {
    for (const golden_row_t& row : kRows) {
        const std::string trace = screen_kit::trace_effect_request(
            request_of(row.number, row.param1), golden_options(), nullptr);
        const std::string name =
            "effect_trace_" + std::to_string(row.number) + "_seed_1_2_3_4.trace";
        if (const char* out = std::getenv("EFFECT_FACTORY_TRACE_OUT"))
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        const std::string golden =
            read_text(testing_support::test_source_dir() / "effect/factory/fixtures" / name);
        ASSERT_FALSE(golden.empty()) << name;
        EXPECT_EQ(trace, golden) << name;
    }
}

// A rerun gives the same trace.
TEST(EffectHitsTrace, RerunsAreAlike) {
    for (std::int32_t number : {6, 154, 482}) {
        const tavrin::effect::EffectRequest request = request_of(number, 2.0f);
        EXPECT_EQ(screen_kit::trace_effect_request(request, golden_options(), nullptr),
                  screen_kit::trace_effect_request(request, golden_options(), nullptr))
            << number;
    }
}

}  // namespace effect_hits_trace_test
