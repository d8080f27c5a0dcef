#pragma once

// The requests of the fire numbers' golden traces, and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s, one (every effect's first
// update, with no time) for the burst, eight for the others (their puffs
// and after-images, the breaths' puffs, the ground flame's first column).

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace fire_goldens {

struct golden_t {
    std::int32_t number;
    float position[3];
    float target[3];
    float angle;
    float param1;
    float param2;
    std::int32_t variant;
    std::int32_t steps;
};

// As the checker (fixtures/check_fire_traces.py) lists them.
inline constexpr golden_t kFireGoldens[] = {
    {110, {0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, -1.0f, 0.0f, 0, 8},
    {117, {0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 5.0f, 0, 8},
    {118, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.25f, 0.0f, 0, 8},
    {119, {0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 0.25f, 0.0f, 0, 8},
    {121, {0.0f, 9.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.5f, 0.0f, 0, 1},
    {143, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 3.0f, 0.0f, 0, 8},
    {216, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 10.0f}, 0.0f, 0.5f, 0.0f, 0, 8},
    {462, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 10.0f}, 0.0f, 0.0f, 0.0f, 3, 8},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    for (int i = 0; i < 3; ++i) {
        request.position[i] = row.position[i];
        request.target[i] = row.target[i];
    }
    request.rotation[0] = row.angle;
    request.scale[0] = 1.0f;
    request.set_param1(row.param1);
    request.param2 = row.param2;
    request.variant = row.variant;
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

}  // namespace fire_goldens
