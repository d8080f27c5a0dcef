/*
 * Drives a motion on one unit and supplies the geometry the motions share. The start sets a flag
 * that lets advance through; each running step then looks the actor up again and hands it to the
 * kind's step, until a stop. The helpers turn cells, floor points and directions into world
 * positions and facings, and fit the parabolas of the hops.
 */
#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/geometry.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "device/effect_runtime_port.h"
#include "field/floor/grid.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"
#include "puppet/system.h"

namespace tavrin::Interface {

motion_command_t::motion_command_t(implement_t* state, unit_t unit, bool puppet_paced)
    : sustained_actor_command_t(state, unit, puppet_paced) {}

motion_command_t::~motion_command_t() = default;

void motion_command_t::on_begin(battle_actor_t& actor) {
    begun_ = true;
    on_actor_start(actor);
}

void motion_command_t::on_finish(battle_actor_t* actor) {
    on_actor_finish(actor);
}

void motion_command_t::advance(const tavrin::advancer::state_t& state) {
    if (!begun_ || stopped() || !state.running)
        return;
    // Holding the shared pointer keeps the actor alive until step returns, even if the step leads
    // to its removal elsewhere.
    const std::shared_ptr<battle_actor_t> found = actor();
    if (!found) {
        stop();
        return;
    }
    step(*found, state.step_time);
}

D3DXVECTOR3 lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, double t) {
    // Equal ends give exactly a, even for a NaN t. Otherwise t is not clamped, and a value above 1
    // goes past b.
    if (a == b)
        return a;
    return D3DXVECTOR3(static_cast<float>(a.x + (b.x - a.x) * t),
                       static_cast<float>(a.y + (b.y - a.y) * t),
                       static_cast<float>(a.z + (b.z - a.z) * t));
}

double arc_t::at(double g) const {
    const double u = g + offset;
    return a * u * u + b * u + c;
}

// For (0, 0), (0.5, 1), (1, 0) the shifted abscissas are 1, 1.5, 2 and the result is a = -4, b =
// 12, c = -8; at(0.5) then gives -9 + 18 - 8 = 1. The solution is read from the fourth column,
// m[9] to m[11].
arc_t fit_arc(double g0, double y0, double g1, double y1, double g2, double y2) {
    arc_t arc;
    const double u[3] = {g0 + arc.offset, g1 + arc.offset, g2 + arc.offset};
    const double y[3] = {y0, y1, y2};
    // Row r is the sample r: [u^2, u, 1 | y], stored by columns.
    std::array<double, 12> m{};
    for (int r = 0; r < 3; ++r) {
        m[0 * 3 + r] = u[r] * u[r];
        m[1 * 3 + r] = u[r];
        m[2 * 3 + r] = 1.0;
        m[3 * 3 + r] = y[r];
    }
    if (solve_3x3(m) && std::isfinite(m[9]) && std::isfinite(m[10]) && std::isfinite(m[11])) {
        arc.a = m[9];
        arc.b = m[10];
        arc.c = m[11];
    }
    return arc;
}

float direction_facing(std::int32_t direction) {
    if (direction < 0 || direction > 7)
        return std::numeric_limits<float>::quiet_NaN();
    static constexpr std::int32_t kSteps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                  {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    // Direction 0 steps (0, -1), so -pi/2 + pi/2 = 0; direction 6 gives 3 pi/2 and direction 7
    // gives -pi/4. Results are not wrapped into 0..2 pi.
    const auto& s = kSteps[direction];
    return std::atan2(static_cast<float>(s[1]), static_cast<float>(s[0])) +
           std::numbers::pi_v<float> / 2.0f;
}

void turn_actor(battle_actor_t& actor, float facing) {
    // Written before the checks, so the actor's own facing changes, even to NaN, when the figure's
    // rotation stays.
    actor.facing = facing;
    // A NaN facing (no direction) leaves the figure as it is.
    if (std::isnan(facing) || !actor.puppet || actor.held())
        return;
    if (actor.row() != nullptr && (actor_row::flags(*actor.row()) & kActorRandomYaw) != 0)
        return;
    if (puppet::holder_t* holder = actor.puppet->implement().holder.get())
        holder->facing = facing + actor.yaw_offset;
}

D3DXVECTOR3 floor_point_world(const floor_point_t& point) {
    return stratum::point_position({point.x, point.y});
}

D3DXVECTOR3 cell_world(const grid_cell_t& cell) {
    D3DXVECTOR3 p = stratum::cell_position({cell.x, cell.y});
    p.y = 0.0f;
    return p;
}

void puff_dust(battle_actor_t& actor, const D3DXVECTOR3& position, float size) {
    puppet::system_t* puppets = actor.puppets();
    if (puppets == nullptr || !puppets->effects)
        return;
    effect::runtime_port_t& effects = puppets->effects();
    effect::named_spawn_t args;
    args.position[0] = position.x;
    args.position[1] = position.y;
    args.position[2] = position.z;
    args.size = size;
    // The scope has to be a named object that outlives the spawn below; as a temporary it would
    // end before the puff is made.
    const effect::group2_scope_t group2(effects, true);
    effects.spawn_named("SpawnGreySmokePuff", args);
}

}  // namespace tavrin::Interface
