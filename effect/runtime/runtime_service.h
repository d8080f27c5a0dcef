#pragma once

// The effect runtime as the layers below reach it: the one effect port
// (device/effect_runtime_port.h) over a runtime_t. The installation
// (effect_runtime_install.cpp) installs the process's one; tests make their
// own over a runtime of theirs.

#include <cstdint>
#include <functional>

#include "device/effect_runtime_port.h"

namespace tavrin::effect {

class runtime_t;

class runtime_service_t final : public runtime_port_t {
public:
    // `input_active` answers whether the input snapshot reports activity
    // this frame (empty: none). `runtime` must outlive the service.
    runtime_service_t(runtime_t& runtime, std::function<bool()> input_active);

    // UpdateAllEffects.
    void update(double seconds) override;
    // The run mask, as a signed word (-1: every group).
    std::int32_t update_mask() const override;
    void set_update_mask(std::int32_t mask) override;
    bool in_3d_scene() const override;
    void set_in_3d_scene(bool on) override;
    // DrawEffectLayer.
    void draw_layer(std::int32_t layer, std::uint32_t draw_mask) override;
    // CEffectView::Refresh from the runtime's device (nothing without one).
    void refresh_view() override;
    // Clears the view's refreshed flag.
    void end_view_frame() override;
    // ApplyEffectLights.
    void apply_lights() override;
    // ClearAllEffects.
    void clear_all() override;
    // RandomRealRange from the runtime's random state.
    double random_real_range(double a, double b) override;
    bool input_active() override;
    // The runtime's random state becomes `seed`.
    void seed_random(const RandomState128& seed) override;

    runtime_t& runtime() const { return runtime_; }

private:
    runtime_t& runtime_;
    std::function<bool()> input_active_;
};

}  // namespace tavrin::effect
