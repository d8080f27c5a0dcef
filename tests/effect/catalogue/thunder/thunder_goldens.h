#pragma once

// The requests of the wind and lightning numbers' golden traces, and the
// driver they run on: seed 1, 2, 3, 4 and steps of 1/60 s, one (every
// effect's first update, with no time) for most, two for the tornado (its
// first five swirls) and the sonics (their first gust), three for the
// thunder storm (its first three strikes).

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace thunder_goldens {

struct golden_t {
    std::int32_t number;
    float angle;
    float param1;
    float param2;
    std::int32_t steps;
};

// As the checker (fixtures/check_thunder_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {59, 0.0f, 0.0f, 0.0f, 2},  {341, 0.0f, 0.0f, 0.0f, 1}, {57, 0.0f, 0.0f, 0.0f, 2},
    {58, 0.0f, 0.0f, 0.0f, 2},  {102, 0.0f, 0.5f, 0.0f, 1}, {103, 0.5f, 50.0f, 0.0f, 1},
    {538, 0.0f, 0.0f, 0.0f, 3}, {681, 0.0f, 0.0f, 0.0f, 1}, {104, 1.0f, 1.0f, 1.0f, 1},
    {489, 0.0f, 0.0f, 0.0f, 1},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    request.rotation[0] = row.angle;
    request.scale[0] = 1.0f;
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

}  // namespace thunder_goldens
