// The parts that move the acting unit itself: its move to its end cell
// (with the units that move with it), its jump in place and its run to a
// point and back.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/motion/parts.h"
#include "field/floor/grid.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::floor_point_t;
using tavrin::Interface::grid_cell_t;
using tavrin::Interface::grid_rect_t;

grid_cell_t move_part_cell(const cell_rect& r) {
    return {r.x0, r.y0};
}

grid_rect_t move_part_rect(const cell_rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// The floor's rectangle centre: x0 + ((x1 - 1) - x0) / 2 per axis, NaN for
// an unset coordinate.
floor_point_t move_part_centre(const cell_rect& r) {
    const stratum::point_t p = stratum::rect_center(r);
    return {p.x, p.y};
}

// The origin of `r` as a point; an unset coordinate gives NaN.
floor_point_t move_part_origin(const cell_rect& r) {
    const auto axis = [](std::int32_t v) {
        return v == kUnsetValue ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(v);
    };
    return {axis(r.x0), axis(r.y0)};
}

// The moment a move part's `anchor` names: 0 the act's zero, 1 start, 2
// impact, 3 follow, 4 result, every other value all_end.
double move_anchor_moment(const timing_t& timing, std::int32_t anchor) {
    switch (anchor) {
        case 0:
            return 0.0;
        case 1:
            return timing.start;
        case 2:
            return timing.impact;
        case 3:
            return timing.follow;
        case 4:
            return timing.result;
        default:
            return timing.all_end;
    }
}

}  // namespace

void user_move_t::prepare(stage_t&, action_t& act, double, timing_t& timing) const {
    insert_ready_pose(timing, move_part_rect(act.user.cell), move_part_rect(act.user.to_cell));
}

void user_move_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time,
                          timing_t& timing, const motion_t&, bool skip) const {
    if (skip || nodes.first == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const user_t& u = act.user;
    const double end = std::min(move_anchor_moment(timing, anchor) + delay, timing.all_end);
    const double seconds = std::max(end - time, 0.0);
    push_ptr n = nodes.first;
    if (u.is_player())
        n = n->push(tavrin::Interface::make_regard_callback(facade.state(), u.id));
    for (const auto& [id, mover] : act.movers)
        n->push(facade.move2(mover.id, 0, move_part_cell(mover.to_cell), -1, seconds, false, 0.0f));
    const push_ptr e =
        n->push(facade.move2(u.id, 0, move_part_cell(u.to_cell), -1, seconds, trail, height));
    if (u.is_player()) {
        e->push(tavrin::Interface::make_reset_callback(facade.state()))
            ->push(facade.look_at_point(static_cast<std::int32_t>(u.id),
                                        move_part_centre(u.to_cell),
                                        std::numeric_limits<float>::quiet_NaN()));
    }
}

void toss_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                     const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    nodes.second->push(
        stage.interface->toss(act.user.id, height, unused_a, duration, span, unused_b));
}

void recipro_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                        const motion_t&, bool skip) const {
    if (skip || nodes.first == nullptr || stage.interface == nullptr)
        return;
    const user_t& u = act.user;
    floor_point_t point = target == 1 ? move_part_centre(act.aim) : move_part_origin(u.to_cell);
    if (!std::isnan(offset_x))
        point.x += offset_x;
    if (!std::isnan(offset_y))
        point.y += offset_y;
    nodes.first->push(stage.interface->recipro(u.id, move_part_cell(u.to_cell), point, go_end,
                                               stay_end, back_end));
}

}  // namespace tavrin::battle::act
