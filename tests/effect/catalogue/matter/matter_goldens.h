#pragma once

// The requests of the matter numbers' golden traces and the driver they
// run on: seed 1, 2, 3, 4 and steps of 1/60 s at (1, 2, 3). One step for
// the shapes that only spawn (the cluster, the five spikes, the ice field
// and the balls): the first update has no time, so the traces hold what
// the spawn made. Two for the glaciations, the wall and the special fires,
// whose second update passes their first 0.01 or 0.015 s mark.

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "tools/screen_kit/frame_driver.h"

namespace matter_goldens {

struct golden_t {
    std::int32_t number;
    float angle;
    float scale;
    float param1;
    std::int32_t steps;
};

// As fixtures/check_matter_traces.py lists them.
inline constexpr golden_t kMatterGoldens[] = {
    {49, 0.0f, 1.0f, 0.0f, 2},  {101, 0.0f, 1.0f, 0.0f, 2}, {146, 0.0f, 1.0f, 0.0f, 2},
    {336, 0.0f, 1.5f, 0.0f, 1}, {488, 0.0f, 1.0f, 0.0f, 1}, {535, 0.5f, 1.0f, 0.0f, 2},
    {673, 0.0f, 0.5f, 0.0f, 1}, {690, 0.0f, 1.5f, 0.0f, 1}, {98, 0.0f, 10.0f, 0.0f, 2},
    {670, 0.0f, 1.0f, 0.5f, 2},
};

inline tavrin::effect::EffectRequest request_of(const golden_t& row) {
    tavrin::effect::EffectRequest request;
    request.number = row.number;
    request.position[0] = 1.0f;
    request.position[1] = 2.0f;
    request.position[2] = 3.0f;
    request.rotation[0] = row.angle;
    request.scale[0] = row.scale;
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

}  // namespace matter_goldens
