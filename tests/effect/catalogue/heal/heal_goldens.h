#pragma once

// The requests of the healing numbers' golden traces and the driver they
// run on: seed 1, 2, 3, 4 and steps of 1/60 s, each at (1, 2, 3) and scale
// 1. The light bursts (7, 10) stop before the stand-ins of the effects not
// built yet draw anything (0.06 s), the rainbow aura (372) with its rising
// pillar's first streaks and shell at the same time; the
// sparkling spiral (348) runs past its burst at 0.7 s, the point cures
// (213, 214) and the aria (666) past 0.4 s, the simple heal (281) past its
// first flash step; the healing spirals (22, 523) make their first spiral
// steps and the streaks and sparks (691) are traced as they are made.

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace heal_goldens {

struct golden_t {
    std::int32_t number;
    std::int32_t variant;
    float param1;
    float param2;
    std::int32_t steps;
};

// As the checker (fixtures/check_heal_traces.py) lists them.
inline constexpr golden_t kHealGoldens[] = {
    {7, 0, 0.0f, 0.0f, 4},    {10, 0, 0.0f, 0.0f, 4},   {22, 0, 2.0f, 0.0f, 3},
    {213, 0, 0.0f, 0.0f, 26}, {214, 0, 0.0f, 0.0f, 26}, {281, 0, 0.0f, 0.0f, 8},
    {348, 0, 2.0f, 0.0f, 44}, {372, 0, 0.0f, 1.0f, 4},  {523, 0, 0.0f, 0.0f, 3},
    {666, 1, 1.0f, 0.0f, 26}, {691, 0, 1.0f, 0.0f, 1},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    request.position[0] = 1.0f;
    request.position[1] = 2.0f;
    request.position[2] = 3.0f;
    request.scale[0] = 1.0f;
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

}  // namespace heal_goldens
