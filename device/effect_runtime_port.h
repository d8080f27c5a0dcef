#pragma once

// The effect runtime as every layer below it reaches it: the scenario, the
// mode core's 3D scene and, as they are built, the puppets, the field and
// the battle. The runtime keeps one registry of live visual effects that
// the mode owning the frame steps once per frame and that draw passes draw
// one layer at a time; a process-wide update mask picks the update groups
// that move, and a 3D-scene flag tells effects that they are drawn inside a
// 3D scene. The effect runtime installs the one port (base/ports.h).
//
// Puppets and the battle's actors spawn effects through it: by number
// (an EffectRequest, device/effect_request.h), getting back the effect the
// number hands to its caller, and by the name of a spawner (spark rings,
// smoke puffs); a group-2 scope puts the effects made meanwhile into update
// group 2, which keeps running while the battle's presentation alone runs.
//
// Absent, there are no effects: nothing moves, draws or is cleared, the
// mask stays "no mask", random numbers come from the process-wide generator
// (seeding it is not the effects' business), input activity is read from
// the input snapshot and spawning makes nothing.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/math/random.h"
#include "base/ports.h"
#include "device/effect_request.h"

namespace tavrin::effect {

// An effect that a spawn by number handed to its caller. Dropping it
// releases it: an effect never activated, or one whose keep flag is set, is
// taken out of the registry and deleted; an active effect without the flag
// is left to the registry, which deletes it at its end.
class port_effect_t {
public:
    virtual ~port_effect_t() = default;

    // Registers the effect when it is not registered (the effect base's
    // activation modes: 1 reuses the most recently freed slot).
    virtual void activate(std::int32_t mode) = 0;
    // Set: the registry only unregisters the effect at its end and the
    // holder deletes it.
    virtual void set_keep(bool keep) = 0;
    // Whether the registry holds the effect.
    virtual bool registered() const = 0;
    // The effect's setters; nothing once the registry deleted it.
    virtual void set_position(const float position[3]) = 0;
    virtual void set_scale(float scale) = 0;
    virtual void set_colour(std::uint32_t argb) = 0;
    virtual void set_alpha(std::int32_t alpha) = 0;
    // Steps an effect its holder owns (never activated) by `dt`: its time,
    // then its update. False once it has ended, or when it is not the
    // holder's to step.
    virtual bool step(double dt) = 0;
};
using spawned_effect_t = std::unique_ptr<port_effect_t>;

// The arguments of a spawn by name, by role: the point, the size (a ring's
// radius, a puff's size), the spark parameter and an index (a ring's element
// or type).
struct named_spawn_t {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float parameter = 0.0f;
    std::int32_t index = 0;
};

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

    // The effects of the request's number; the effect the number hands to
    // its caller, or null (most numbers, and every number without
    // effects).
    [[nodiscard]] virtual spawned_effect_t spawn(const EffectRequest& request) = 0;
    // The spawner `name` with the arguments its role takes:
    // "SpawnSparkleRing", "SpawnSparkleRingBlue", "SpawnSparkleRingOrange",
    // "SpawnSparkleRingWhite" (position, size as the radius, parameter),
    // "SpawnElementSparkleRing", "SpawnTypedSparkleRing" (the same and the
    // index), "SpawnGreySmokePuff", "SpawnGreySmokeBurst" and its other name
    // "SpawnGreySmoke" (position, size). False, with a log line once per
    // name, for another name.
    virtual bool spawn_named(std::string_view name, const named_spawn_t& args) = 0;
    // The flag that puts new effects into update group 2 (0 or 1).
    virtual std::uint8_t spawn_group2() const = 0;
    virtual void set_spawn_group2(std::uint8_t on) = 0;
};

// Sets the group-2 flag of `effects` for its life, then gives back the
// value it found.
class group2_scope_t {
public:
    group2_scope_t(runtime_port_t& effects, bool on)
        : effects_(effects), saved_(effects.spawn_group2()) {
        effects_.set_spawn_group2(on ? 1 : 0);
    }
    ~group2_scope_t() { effects_.set_spawn_group2(saved_); }
    group2_scope_t(const group2_scope_t&) = delete;
    group2_scope_t& operator=(const group2_scope_t&) = delete;

private:
    runtime_port_t& effects_;
    std::uint8_t saved_;
};

// The step that a mode owning the frame runs: refreshes the view and the
// lights, then updates every effect by `seconds` with the update mask set
// to `mask` for that call only.
void update_with_mask(runtime_port_t& effects, double seconds, std::int32_t mask);

}  // namespace tavrin::effect
