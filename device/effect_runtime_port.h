#pragma once

// The effect runtime as every layer below it reaches it: the scenario, the
// mode core's 3D scene and, as they are built, the puppets, the field and
// the battle. The runtime keeps one registry of live visual effects that
// the mode owning the frame steps once per frame and that draw passes draw
// one layer at a time; a process-wide update mask picks the update groups
// that move, and a 3D-scene flag tells effects that they are drawn inside a
// 3D scene. The effect runtime installs the one port (base/ports.h).
//
// Absent, there are no effects: nothing moves, draws or is cleared, the
// mask stays "no mask", random numbers come from the process-wide generator
// (seeding it is not the effects' business) and input activity is read from
// the input snapshot.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/random.h"
#include "base/ports.h"

namespace tavrin::effect {

class runtime_port_t {
public:
    static constexpr PortId kPortId = PortId::kEffects;
    static runtime_port_t& Plain();

    // No mask: every effect moves.
    static constexpr std::int32_t kNoMask = -1;
    // A draw mask that draws the effects of every draw group.
    static constexpr std::uint32_t kAllDrawGroups = 0xFFFFFFFFu;

    virtual ~runtime_port_t() = default;

    // Steps every registered effect by `seconds`; under an update mask only
    // the effects in a group of the mask move.
    virtual void update(double seconds) = 0;
    virtual std::int32_t update_mask() const = 0;
    virtual void set_update_mask(std::int32_t mask) = 0;
    // Tells effects that they are drawn (or updated) inside a 3D scene.
    virtual bool in_3d_scene() const = 0;
    virtual void set_in_3d_scene(bool on) = 0;
    // Draws the effects of one draw layer (0 to 8) whose draw mask shares a
    // bit with `draw_mask`, with that layer's states.
    virtual void draw_layer(std::int32_t layer, std::uint32_t draw_mask) = 0;
    // Takes the snapshot of camera, projection, viewport and fog that effect
    // billboards are projected with.
    virtual void refresh_view() = 0;
    // Clears the view snapshot's per-frame flag.
    virtual void end_view_frame() = 0;
    // Gives every live light effect a free device light and enables it.
    virtual void apply_lights() = 0;
    // Deletes every registered effect.
    virtual void clear_all() = 0;
    // A random number between `a` and `b` (53-bit precision).
    virtual double random_real_range(double a, double b) = 0;
    // The input snapshot reports input activity in this frame (keys,
    // buttons, pointer, wheel or pad).
    virtual bool input_active() = 0;
    // The xorshift128 state that every effect draws from becomes `seed`
    // (tests, and the battle at its start, so that reruns present alike).
    virtual void seed_random(const RandomState128& seed) = 0;
};

// The step that a mode owning the frame runs: refreshes the view and the
// lights, then updates every effect by `seconds` with the update mask set
// to `mask` for that call only.
void update_with_mask(runtime_port_t& effects, double seconds, std::int32_t mask);

}  // namespace tavrin::effect
