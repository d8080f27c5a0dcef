#pragma once

// What the 3D scene of a mode takes from the effect runtime: updating,
// lighting and drawing the registered visual effects, layer by layer, and
// the runtime's process-wide update mask and 3D-scene flag, which the scene
// sets around its passes and updates and puts back afterwards. The effect
// runtime installs one port (core/core_globals.h).
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::core {

class effect_port_t {
public:
    // No mask: every effect moves.
    static constexpr std::int32_t kNoMask = -1;

    virtual ~effect_port_t() = default;

    // Steps every registered effect by `seconds`; under an update mask only
    // the effects in a group of the mask move.
    virtual void update(double seconds) = 0;
    virtual std::int32_t update_mask() const = 0;
    virtual void set_update_mask(std::int32_t mask) = 0;
    // Tells effects that they are drawn (or updated) inside a 3D scene.
    virtual bool in_3d_scene() const = 0;
    virtual void set_in_3d_scene(bool on) = 0;
    // Draws the effects of one draw layer (0 to 8) with that layer's states.
    virtual void draw_layer(std::int32_t layer) = 0;
    // Takes the snapshot of camera, projection, viewport and fog that effect
    // billboards are projected with.
    virtual void refresh_view() = 0;
    // Clears the view snapshot's per-frame flag.
    virtual void end_view_frame() = 0;
    // Gives every live light effect a free device light and enables it.
    virtual void apply_lights() = 0;
    // Deletes every registered effect.
    virtual void clear_all() = 0;
};

}  // namespace tavrin::core
