#pragma once

// The requests of the skill numbers' golden traces and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s. The cut-ins (557 the slash with
// its band, 674 lettered with a second picture, 406 spawned) run two steps
// and one; the bubbles (578) eight, so that the first ten bubbles of the
// 0.1 s mark are made; the whirl (141), the blood scatter (26) and drip
// (467) and the skill slash and bursts (541, 543, 547) one.

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace skill_goldens {

struct golden_t {
    std::int32_t number;
    float position[3];
    float angle;
    float scale;
    float param1;
    float param2;
    std::int32_t steps;
};

// As the checker (fixtures/check_skill_traces.py) lists them.
inline constexpr golden_t kSkillGoldens[] = {
    {557, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 0.0f, 0.0f, 2},
    {674, {0.0f, 0.0f, 0.0f}, -1.0f, 1.5f, 7.0f, 12.0f, 1},
    {406, {0.0f, 0.0f, 0.0f}, -2.0f, 1.0f, 7.0f, 1.0f, 1},
    {578, {1.0f, 2.0f, 3.0f}, 0.5f, 1.0f, 0.0f, 0.0f, 8},
    {141, {1.0f, 2.0f, 3.0f}, 0.0f, 1.5f, 0.0f, 0.0f, 1},
    {26, {1.0f, 2.0f, 3.0f}, 0.0f, 3.0f, 0.0f, 0.0f, 1},
    {467, {1.0f, 2.0f, 3.0f}, 0.0f, 1.5f, 0.0f, 0.0f, 1},
    {541, {1.0f, 2.0f, 3.0f}, 0.0f, 1.0f, 0.0f, 0.0f, 1},
    {543, {1.0f, 2.0f, 3.0f}, 0.0f, 2.0f, 0.0f, 0.0f, 1},
    {547, {1.0f, 2.0f, 3.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 1},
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

}  // namespace skill_goldens
