#pragma once

// The requests of the impact and fire bomb numbers' golden traces and the
// driver they run on: seed 1, 2, 3, 4 and steps of 1/60 s. Eight steps for
// the blow along a direction (its first tube and two cones); one for the
// ground spark burst (every first update has no time, so the trace holds
// what the spawn made); none for the ring burst, whose spawn alone makes
// some nine hundred pieces; four for 610 (the orange hit flash and the
// streaks of a blow of size 3); twelve for the fire bombs (their first
// flame at 0.18 s).

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace impact_goldens {

struct golden_t {
    std::int32_t number;
    float position[3];
    float angle;
    float scale;
    std::int32_t steps;
};

// As the checker (fixtures/check_impact_traces.py) lists them.
inline constexpr golden_t kDownHitGoldens[] = {
    {553, {1.0f, 0.0f, 2.0f}, 0.5f, 3.0f, 8},
    {555, {0.0f, 0.0f, 0.0f}, 0.0f, 2.0f, 1},
    {610, {0.0f, 0.0f, 0.0f}, 0.0f, 6.0f, 4},
    {635, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0},
};
inline constexpr golden_t kMolotovGoldens[] = {
    {333, {0.0f, 0.0f, 0.0f}, 0.0f, 2.0f, 12},
    {335, {0.0f, 0.0f, 0.0f}, 0.0f, 2.0f, 12},
    {532, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 12},
    {534, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 12},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    for (int i = 0; i < 3; ++i)
        request.position[i] = row.position[i];
    request.rotation[0] = row.angle;
    request.scale[0] = row.scale;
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

}  // namespace impact_goldens
