#pragma once

// The scenario's use of the effect runtime (device/effect_runtime_port.h):
// the effects of the scene manager's update group advance once per frame
// with the scenario and under `_skip`, and the effects of its draw group are
// drawn over the scenario's layers. Without an effect runtime these do
// nothing.

#include <cstdint>

#include "device/effect_runtime_port.h"

// The installed effect runtime, or its plain answer.
inline tavrin::effect::runtime_port_t& Effects() {
    return GetPort<tavrin::effect::runtime_port_t>();
}

// The update group and the draw group of the scenario's effects.
inline constexpr std::int32_t kScenarioEffectUpdateMask = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::uint32_t kScenarioEffectDrawMask = 0x80000000u;
// The draw layer the scenario draws over its layers.
inline constexpr std::int32_t kScenarioEffectLayer = 5;

// The frame's step: refreshes the effect view and lights and advances the
// scenario's group by `seconds`.
void UpdateScenarioEffects(double seconds);
// `_skip`: the frame's step by `seconds`, then the view's per-frame flag
// cleared.
void SkipScenarioEffects(double seconds);
// Refreshes the effect view and lights, then draws the scenario's effect
// layer (blending is set by the caller).
void DrawScenarioEffects();
