#pragma once

// The requests of the blow numbers' golden traces and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s; one step (every first update
// has no time, so the traces hold what the spawn made, and the first
// twinkle burst's explosions) for the upper hits, the slash, lightning and
// twinkle builders, whose smoke clouds puff every step; eight for the rotating hits, the wave and
// the thrusts.

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace blows_goldens {

struct golden_t {
    std::int32_t number;
    float position[3];
    float angle;
    float scale;
    float param1;
    float param2;
    std::int32_t steps;
};

// As the checker (fixtures/check_blows_traces.py) lists them.
inline constexpr golden_t kBlowGoldens[] = {
    {131, {0.0f, 0.0f, 0.0f}, 0.5f, 4.0f, 0.0f, 0.0f, 1},
    {133, {0.0f, 0.0f, 0.0f}, -1.0f, 4.0f, 0.0f, 0.0f, 1},
    {156, {1.0f, 0.0f, 2.0f}, 1.0f, 2.0f, 0.0f, 0.0f, 1},
    {130, {0.0f, 0.0f, 0.0f}, 1.0f, 2.0f, 0.0f, 0.0f, 1},
    {151, {0.0f, 0.0f, 0.0f}, 1.0f, 2.0f, 10.0f, 0.0f, 1},
    {136, {0.0f, 0.0f, 0.0f}, 0.5f, 2.0f, 9.0f, 0.0f, 1},
    {609, {0.0f, 0.0f, 0.0f}, 0.0f, 2.0f, 0.0f, 0.0f, 1},
    {549, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0f, 0.0f, 8},
    {551, {0.0f, 0.0f, 0.0f}, 0.5f, 1.0f, 0.0f, 0.0f, 8},
    {552, {0.0f, 0.0f, 0.0f}, 0.0f, 3.0f, 0.0f, 0.0f, 8},
    {554, {0.0f, 0.0f, 0.0f}, 0.5f, 1.0f, 0.0f, 0.0f, 8},
    {575, {0.0f, 0.0f, 0.0f}, 0.5f, 2.0f, 0.0f, 0.0f, 8},
    {137, {0.0f, 1.0f, 0.0f}, 0.75f, 2.0f, 0.0f, 0.0f, 8},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    for (int i = 0; i < 3; ++i)
        request.position[i] = row.position[i];
    request.rotation[0] = row.angle;
    request.scale[0] = row.scale;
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

}  // namespace blows_goldens
