#pragma once

// The base of the actors' motion commands, and what the kinds share: the
// advance of a command bound to one unit, the facing and path helpers.
//
// A motion command names its unit, not the actor. When its driver starts
// it, it finds the unit's actor in the registry (none: it stops at once);
// it is then advanced once per running step, by the actor's puppet when it
// is puppet-paced (in step with the puppet's animation) or by the mode's
// advancer container otherwise, re-finds its actor on every step (gone: it
// stops) and stops itself when its motion is complete. Its stop tells the
// kind with the actor, or null when the actor no longer exists.
//
// Frame thread only.

#include <cstdint>
#include <limits>
#include <memory>

#include "base/driver/advancer.h"
#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class battle_actor_t;

// The sustained actor command of the motion family: the life of
// sustained_actor_command_t, and an advance part that counts the running
// steps' time on the found actor.
class motion_command_t : public sustained_actor_command_t, public tavrin::advancer::node_t {
public:
    motion_command_t(implement_t* state, unit_t unit, bool puppet_paced);
    ~motion_command_t() override;

    // Ignored unless the command runs and the step's clock runs; otherwise
    // the actor found again (gone: the command stops), then step().
    void advance(const tavrin::advancer::state_t& state) final;

protected:
    // The kind's start and finish (the actor is null when it is gone).
    virtual void on_actor_start(battle_actor_t& actor) { (void)actor; }
    virtual void on_actor_finish(battle_actor_t* actor) { (void)actor; }
    // One running step of `dt` seconds.
    virtual void step(battle_actor_t& actor, double dt) = 0;

private:
    void on_begin(battle_actor_t& actor) final;
    void on_finish(battle_actor_t* actor) final;

    bool begun_ = false;
};

// A float not given.
inline constexpr float kNoFloat = std::numeric_limits<float>::quiet_NaN();
// The smallest normal double, the floor of the step phases and the swap.
inline constexpr double kSmallestNormal = 2.2250738585072014e-308;
// The double epsilon, the floor of speeds and of the step-back's duration.
inline constexpr double kDoubleEpsilon = 2.220446049250313e-16;

// a + (b - a) x t componentwise; a unchanged when a equals b.
D3DXVECTOR3 lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, double t);

// A parabola y = a u^2 + b u + c over u = g + offset, fitted through three
// samples (g, y) whose abscissas are shifted by the offset (1.0), because
// the first of them is 0.
struct arc_t {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double offset = 1.0;

    double at(double g) const;
};
// The arc through (g0, y0), (g1, y1), (g2, y2); the flat arc 0 when the
// abscissas do not give a solution.
arc_t fit_arc(double g0, double y0, double g1, double y1, double g2, double y2);

// The facing of direction 0..7 through its cell step (dx, dy):
// atan2(dy, dx) + pi / 2; NaN for any other direction.
float direction_facing(std::int32_t direction);

// Writes `facing` into the actor and, unless the actor's row has flag 8,
// the actor is held in a hug or the facing is NaN, facing + the actor's yaw
// offset into its puppet's rotation.
void turn_actor(battle_actor_t& actor, float facing);

// The world position (x, 0, z) of a floor point (NaN stays NaN).
D3DXVECTOR3 floor_point_world(const floor_point_t& point);
// The world position (x, 0, z) of a cell (unset coordinates give NaN).
D3DXVECTOR3 cell_world(const grid_cell_t& cell);

// Spawns the dust of a move (the effect runtime's grey smoke puff of
// `size`) at `position`, in update group 2; nothing without an effect
// runtime.
void puff_dust(battle_actor_t& actor, const D3DXVECTOR3& position, float size);

}  // namespace tavrin::Interface
