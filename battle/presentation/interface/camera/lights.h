#pragma once

// The facade's lights: a light in one of the 3D scene's eight light slots
// for as long as a key lives. It takes the first slot that is off when it is
// made, fades in from black over its fade-in time and, once the key is
// released, fades out from the colours it has then over its fade-out time
// and frees its slot. A NaN fade time counts as 0 (at once). A point light
// whose position has NaN components takes 0 for them.
//
// The core's advancer container advances a light and its owned nodes keep
// it until it suicides; with all eight slots taken a light is not shown.
//
// Frame thread only.

#include <cstdint>
#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/suicider.h"
#include "battle/presentation/interface/command.h"
#include "device/gfx/d3d_records.h"

namespace tavrin::core {
class core_t;
class has_3d_t;
}  // namespace tavrin::core

namespace tavrin::Interface {

class light_t : public tavrin::advancer::node_t,
                public tavrin::suicider::node_t,
                public tavrin::suicider::has_on_suicide {
public:
    // The fade states.
    static constexpr std::int32_t kFadingIn = -1;
    static constexpr std::int32_t kSteady = 0;
    static constexpr std::int32_t kFadingOut = 1;

    // Takes the scene's first free slot (none: slot() is -1) and, when it
    // got one, lights it at once: fully, or black when it fades in.
    light_t(tavrin::core::has_3d_t& scene, const std::shared_ptr<const void>& key,
            const D3DLIGHT9& light, double fade_in, double fade_out);

    // Counts only on running steps.
    void advance(const tavrin::advancer::state_t& step) override;
    // Turns the slot off.
    void on_suicide(bool by_owner) override;

    std::int32_t slot() const { return slot_; }
    bool has_slot() const { return slot_ >= 0; }
    std::int32_t fade_state() const { return state_; }
    const D3DLIGHT9& current() const { return current_; }

private:
    // The point-light default, then the current light into the slot.
    void apply();

    tavrin::core::has_3d_t& scene_;
    std::int32_t slot_ = -1;
    std::weak_ptr<const void> key_;
    D3DLIGHT9 target_;
    D3DLIGHT9 current_;
    double fade_in_;
    double fade_out_;
    double elapsed_ = 0.0;
    std::int32_t state_ = kSteady;
};

// Makes the light and, when it got a slot, registers it in the core's
// advancer container and owned nodes; returns it either way (null for an
// empty key). A light without a slot dies with the last pointer to it.
std::shared_ptr<light_t> add_light(tavrin::core::core_t& core, tavrin::core::has_3d_t& scene,
                                   const std::shared_ptr<const void>& key, const D3DLIGHT9& light,
                                   double fade_in, double fade_out);

// The callback node of the facade's light operation: when it runs, an empty
// key does nothing; otherwise the light is added to the state's core and 3D
// scene.
node_ptr make_light_node(implement_t* state, std::shared_ptr<const void> key,
                         const D3DLIGHT9& light, double fade_in, double fade_out);

}  // namespace tavrin::Interface
