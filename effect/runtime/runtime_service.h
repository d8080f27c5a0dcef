#pragma once

// The effect runtime as the layers below reach it: the one effect port
// (device/effect_runtime_port.h) over a runtime_t. The installation
// (effect_runtime_install.cpp) installs the process's one; tests make their
// own over a runtime of theirs. Spawning goes to the service's spawner, a
// slot that the effect factory fills (effect/factory's installation, or a
// test over its own service).

#include <cstdint>
#include <functional>
#include <string_view>

#include "device/effect_runtime_port.h"

namespace tavrin::effect {

class runtime_t;

// What spawns effects for the port: the effect factory.
class effect_spawner_t {
public:
    virtual ~effect_spawner_t() = default;
    virtual spawned_effect_t spawn(const EffectRequest& request) = 0;
    virtual bool spawn_named(std::string_view name, const named_spawn_t& args) = 0;
};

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
    // The spawner's; without one, nothing is made and the first spawn logs
    // "effects: no effect factory".
    spawned_effect_t spawn(const EffectRequest& request) override;
    bool spawn_named(std::string_view name, const named_spawn_t& args) override;
    // The runtime's spawn scope.
    std::uint8_t spawn_group2() const override;
    void set_spawn_group2(std::uint8_t on) override;

    // The slot of the effect factory (effect/factory fills it, once): a
    // second filler is a wiring fault; null empties it. `spawner` must
    // outlive its filling.
    void set_spawner(effect_spawner_t* spawner);

    runtime_t& runtime() const { return runtime_; }

private:
    runtime_t& runtime_;
    std::function<bool()> input_active_;
    effect_spawner_t* spawner_ = nullptr;
};

}  // namespace tavrin::effect
