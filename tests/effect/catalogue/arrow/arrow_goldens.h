#pragma once

// The requests of the arrow and flash numbers' golden traces, and the
// driver they run on: seed 1, 2, 3, 4 and one step of 1/60 s (every
// effect's first update, with no time). The arrows fly from the origin to
// (8, 0, 4) in p1 = 0.5 s with p2 = 1 (an arc of 1, or the energy flag).
// The lightning thrust goes along the angle 0.5; the planet spark comes
// back unregistered and is activated.

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace arrow_goldens {

struct golden_t {
    std::int32_t number;
    std::int32_t variant;
    float angle = 0.0f;
};

// As the checker (fixtures/check_arrow_traces.py) lists them; all at the
// origin with scale 1.
inline constexpr golden_t kGoldens[] = {
    {177, 0}, {407, 3}, {688, 0}, {69, 0},        {70, 0},  {74, 0},  {76, 0},
    {272, 0}, {273, 0}, {593, 0}, {604, 0, 0.5f}, {105, 0}, {242, 0},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    request.scale[0] = 1.0f;
    request.variant = row.variant;
    request.rotation[0] = row.angle;
    request.target[0] = 8.0f;
    request.target[2] = 4.0f;
    request.set_param1(0.5f);
    request.param2 = 1.0f;
    return request;
}

inline screen_kit::driver_options_t golden_options(const golden_t&) {
    screen_kit::driver_options_t options;
    options.steps = 1;
    options.dt = 1.0 / 60.0;
    options.seed = RandomState128{1u, 2u, 3u, 4u};
    return options;
}

inline std::string trace_name(const golden_t& row) {
    return "effect_trace_" + std::to_string(row.number) + "_seed_1_2_3_4.trace";
}

}  // namespace arrow_goldens
