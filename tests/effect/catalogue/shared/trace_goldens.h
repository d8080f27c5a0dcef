#pragma once

// The golden traces of the catalogue's numbers: a row per request (a number
// with its arguments), traced on the words 1, 2, 3, 4 in steps of 1/60 s as
// "gametool effect trace N --seed 1,2,3,4 --steps K --pos X,Y,Z --rot A
// --scale S --variant V --param1 P ..." prints it, and the two checks every
// family runs on its rows: each trace equals its stored golden, and a rerun
// over more steps gives the same trace. Each family's goldens header lists
// its rows as its independent replay (fixtures/check_*_traces.py) does.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "support/source_tree.h"
#include "tools/screen_kit/effect_request_run.h"
#include "tools/screen_kit/frame_driver.h"

namespace trace_goldens {

struct golden_t {
    std::int32_t number = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float target[3] = {0.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    float scale = 1.0f;
    std::int32_t variant = 0;
    float param1 = 0.0f;
    float param2 = 0.0f;
    std::int32_t steps = 1;
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    for (int i = 0; i < 3; ++i) {
        request.position[i] = row.position[i];
        request.target[i] = row.target[i];
    }
    request.rotation[0] = row.angle;
    request.scale[0] = row.scale;
    request.variant = row.variant;
    request.set_param1(row.param1);
    request.param2 = row.param2;
    return request;
}

inline screen_kit::driver_options_t golden_options(const golden_t& row) {
    screen_kit::driver_options_t options;
    options.steps = row.steps;
    options.dt = 1.0 / 60.0;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    return options;
}

inline std::string trace_name(const golden_t& row) {
    return "effect_trace_" + std::to_string(row.number) + "_seed_1_2_3_4.trace";
}

// Each row's trace equals the golden of its name in `fixtures` (a folder
// under tests/). With the environment variable `out_variable` set, the fresh
// traces are written to the folder it names first, for a look before they
// are stored.
inline void expect_goldens(std::span<const golden_t> rows, const std::string& fixtures,
                           const char* out_variable) {
    for (const golden_t& row : rows) {
        const std::string trace =
            screen_kit::trace_effect_request(request_of(row), golden_options(row), nullptr);
        const std::string name = trace_name(row);
        if (const char* out = std::getenv(out_variable)) {
            std::ofstream(std::filesystem::path(out) / name, std::ios::binary) << trace;
        }
        std::ifstream in(testing_support::test_source_dir() / fixtures / name, std::ios::binary);
        std::ostringstream golden;
        golden << in.rdbuf();
        if (golden.str().empty()) {
            ADD_FAILURE() << "no golden " << name;
            continue;
        }
        EXPECT_EQ(trace, golden.str()) << name;
    }
}

// A rerun of each row gives the same trace, over `steps` steps.
inline void expect_reruns_alike(std::span<const golden_t> rows, std::int32_t steps = 40) {
    for (const golden_t& row : rows) {
        screen_kit::driver_options_t options = golden_options(row);
        options.steps = steps;
        const tavrin::effect::EffectRequest request = request_of(row);
        EXPECT_EQ(screen_kit::trace_effect_request(request, options, nullptr),
                  screen_kit::trace_effect_request(request, options, nullptr))
            << row.number;
    }
}

}  // namespace trace_goldens
