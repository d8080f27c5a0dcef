#pragma once

// The requests of the ice numbers' golden traces and the driver they run
// on: seed 1, 2, 3, 4 and steps of 1/60 s; one for the orbs, the vortex,
// the needle row and the large ice burst (every first update has no time,
// so the traces hold what the spawn and the first needles made), two for
// the blizzards (the pair, the held one and the double), whose second
// update passes their first 0.01 s mark, and for the black hole, which
// raises its ball and rings then.

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace ice_goldens {

struct golden_t {
    std::int32_t number;
    float position[3];
    float angle;
    float scale;
    std::int32_t variant;
    float param1;
    std::int32_t steps;
};

// As the checkers (fixtures/check_orb_traces.py, check_needle_traces.py,
// fixtures/check_blizzard_traces.py and fixtures/check_vortex_traces.py)
// list them.
inline constexpr golden_t kIceGoldens[] = {
    {128, {1.0f, 2.0f, 3.0f}, 0.0f, 1.5f, 7, 0.0f, 1},
    {692, {1.0f, 2.0f, 3.0f}, 0.0f, 1.5f, 7, 0.0f, 1},
    {701, {1.0f, 2.0f, 3.0f}, 0.0f, 1.0f, 0, 0.0f, 2},
    {100, {1.0f, 2.0f, 3.0f}, 0.0f, 1.0f, 0, 1.5f, 2},
    {686, {1.0f, 2.0f, 3.0f}, 0.0f, 1.0f, 0, 0.0f, 2},
    {682, {1.0f, 2.0f, 3.0f}, 0.0f, 1.0f, 0, 0.0f, 1},
    {99, {1.0f, 2.0f, 3.0f}, 0.5f, 1.0f, 0, 3.0f, 1},
    {149, {1.0f, 2.0f, 3.0f}, 0.0f, 1.0f, 0, 0.0f, 1},
    {107, {1.0f, 2.0f, 3.0f}, 0.0f, 1.0f, 0, 1.5f, 2},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    for (int i = 0; i < 3; ++i)
        request.position[i] = row.position[i];
    request.rotation[0] = row.angle;
    request.scale[0] = row.scale;
    request.variant = row.variant;
    request.set_param1(row.param1);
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

}  // namespace ice_goldens
