// Placing actors: at a cell with a height, at a fractional point, at a
// height alone; the figure alone; the two-actor placing.

#include <cmath>
#include <limits>
#include <utility>

#include "battle/presentation/interface/actor/actor_commands.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/actor/cb/cb.h"
#include "field/floor/grid.h"
#include "puppet/puppet.h"

namespace tavrin::Interface::actor_cb {

namespace {

// Actors are placed by turning a cell or a fractional point into a world position and passing it
// to place(), which stores the remembered cell and the position together. The height goes into y
// on its own path. Two builders work on the figure instead: puppet_point, and two_actor, which
// treats the first and second actors it counts differently.
D3DXVECTOR3 cell_world(const grid_cell_t& cell) {
    return stratum::cell_position({cell.x, cell.y});
}

D3DXVECTOR3 point_world(const floor_point_t& point) {
    return stratum::point_position({point.x, point.y});
}

// To nearest, ties to even, whatever the floating-point rounding mode; NaN
// and values outside the 32-bit range give the unset coordinate.
std::int32_t rounded_coordinate(float v) {
    const double d = v;
    // The range test is negated so that NaN, which fails both comparisons, also takes the unset
    // branch.
    if (!(d >= -2147483648.5 && d <= 2147483647.5))
        return kUnsetCoordinate;
    const double below = std::floor(d);
    const double rest = d - below;
    double r = below;
    // Ties go to the even neighbour: 2.5 has below 2 and stays 2, 3.5 has below 3 and becomes 4,
    // and -2.5 has below -3 and becomes -2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0))
        r = below + 1.0;
    // Rounding up at the upper bound would give 2147483648, which the cast below cannot represent.
    if (r > 2147483647.0)
        return kUnsetCoordinate;
    return static_cast<std::int32_t>(r);
}

void place(battle_actor_t& actor, const D3DXVECTOR3& world, const grid_cell_t& cell, float height) {
    // Tested before anything is written, so a position that is not a number leaves both the cell
    // and the place unchanged.
    if (std::isnan(world.x) || std::isnan(world.z))
        return;
    actor.remember_cell(cell);
    // A NaN height means the floor, 0. Adding 0.0f turns a negative zero into a positive one.
    actor.set_position({world.x, std::isnan(height) ? 0.0f : 0.0f + height, world.z});
}

}  // namespace

grid_cell_t rounded_cell(floor_point_t point) {
    // Each axis is rounded separately, so one coordinate can be unset while the other is valid.
    return {rounded_coordinate(point.x), rounded_coordinate(point.y)};
}

node_ptr place_at_height(implement_t* state, unit_t unit, grid_cell_t cell, float height) {
    return make_actor_callback(state, unit, [cell, height](battle_actor_t& actor) {
        place(actor, cell_world(cell), cell, height);
    });
}

node_ptr place_at_point(implement_t* state, unit_t unit, floor_point_t point, float height) {
    return make_actor_callback(state, unit, [point, height](battle_actor_t& actor) {
        // The position keeps the fraction and only the remembered cell is rounded: point (2.5,
        // 3.5) is remembered as cell (2, 4).
        place(actor, point_world(point), rounded_cell(point), height);
    });
}

node_ptr actor_height(implement_t* state, unit_t unit, float height) {
    return make_actor_callback(state, unit, [height](battle_actor_t& actor) {
        // Here NaN means no change, unlike in place(), where it means height 0.
        if (std::isnan(height))
            return;
        // The remembered cell is not touched, since only y changes.
        actor.set_position({actor.base_position.x, height, actor.base_position.z});
    });
}

node_ptr puppet_point(implement_t* state, unit_t unit, bool beside, floor_point_t point) {
    return make_actor_callback(
        state, unit, [beside, point](battle_actor_t& actor) { actor.place_puppet(beside, point); });
}

node_ptr two_actor(implement_t* state, std::vector<unit_t> units, std::int32_t counter_start,
                   floor_point_t point) {
    // The counter lives in the mutable lambda and carries over from one actor to the next. A start
    // of 0 gives the first actor run 1 and the second run 2; a start of 1 gives the first actor
    // run 2 at once.
    return make_actors_callback(
        state, std::move(units), [counter = counter_start, point](battle_actor_t& actor) mutable {
            // Counted in 64 bits: a start near the top of the range cannot
            // wrap into 1 or 2.
            const std::int64_t run = static_cast<std::int64_t>(counter) + 1;
            counter = run > std::numeric_limits<std::int32_t>::max()
                          ? std::numeric_limits<std::int32_t>::max()
                          : static_cast<std::int32_t>(run);
            if (run == 1) {
                actor.place_puppet(true, point);
            } else if (run == 2) {
                const D3DXVECTOR3 world = point_world(point);
                if (!actor.puppet || std::isnan(world.x) || std::isnan(world.z))
                    return;
                // This writes the figure's position directly, so the actor's base position and
                // remembered cell stay as they were.
                float* drawn = actor.puppet->implement().position;
                drawn[0] = world.x;
                drawn[1] = 0.0f;
                drawn[2] = world.z;
            }
        });
}

}  // namespace tavrin::Interface::actor_cb
