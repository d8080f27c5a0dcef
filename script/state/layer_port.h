#pragma once

// The scenario's port to its picture layers and their animation programs:
// drawing the layers under the message window, the periodic layer step of a
// capture, the per-frame animation programs, the catch-up after a script
// step and the layer animation that `_effect` starts. Absent, there are no
// layers and the screen under the message window is cleared to the
// scenario's background colour.

#include <cstdint>
#include <string_view>

#include "base/ports.h"

class LayerPort {
public:
    static constexpr PortId kPortId = PortId::kLayers;
    static LayerPort& Plain();

    virtual ~LayerPort() = default;

    // The mode below (or the background colour), the layers, the effects
    // and the curtain.
    virtual void DrawScenarioLayers() = 0;
    // The capture refresh; its clock is advanced by RunLayerPrograms.
    virtual void RunPeriodicLayerStep() = 0;
    // Every layer and sprite runs its animation program.
    virtual void RunLayerPrograms(double dt) = 0;
    virtual void UpdateLayerAnimations(double seconds) = 0;
    // `_effect` kind 0: commits the pending steps to the layer entry `name`
    // with `mode` (0 replace, 1 before, 2 after, else discard).
    virtual void StartLayerAnimation(std::u16string_view name, std::int32_t mode) = 0;
};

inline LayerPort& Layers() {
    return GetPort<LayerPort>();
}
