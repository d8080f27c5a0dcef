// The effect parts and the parts that lift units out of the field and drop
// them back: table effects with their moments, single effects on the acting
// unit, the warp of the struck targets and the acting unit's rise and fall.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/camera_callbacks.h"
#include "battle/presentation/interface/effect_callbacks.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/motion/parts.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/area.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::effect_source_t;
using tavrin::Interface::floor_point_t;
using tavrin::Interface::grid_cell_t;
using tavrin::Interface::grid_rect_t;

// The single effects of a unit leaving the field and landing.
constexpr std::int32_t kLiftSingly = 41;
constexpr std::int32_t kLandSingly = 40;
// How high above the floor a falling unit starts, in world units.
constexpr float kFallHeight = 60.0f;

// The target codes of the effect part.
constexpr std::int32_t kTargetAim = 0x220000F1;
// effect_t::perform reads this code as the centre of each entry in act.subjects, whether or not
// the entry is also in act.struck.
constexpr std::int32_t kTargetSubjects = 0x220000F3;
// This code and the next take the same branch in effect_t::perform, which keeps only the struck
// subjects that are valets.
constexpr std::int32_t kTargetValets = 0x220000F8;
constexpr std::int32_t kTargetValetsToo = 0x220000FC;

// Copies the four bounds unchanged, so x1 and y1 stay one past the last cell, as the centre
// formula below counts them.
grid_rect_t effect_part_rect(const cell_rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// Keeps only the x0, y0 corner. Units are placed by that corner, so the extent of the rectangle
// plays no part.
grid_cell_t effect_part_cell(const cell_rect& r) {
    return {r.x0, r.y0};
}

// The floor's rectangle centre: x0 + ((x1 - 1) - x0) / 2 per axis.
floor_point_t effect_part_centre(const cell_rect& r) {
    const stratum::point_t p = stratum::rect_center(r);
    return {p.x, p.y};
}

floor_point_t effect_subject_centre(pre_unit_t& u) {
    const auto [x, y] = u.centre_of();
    return {x, y};
}

// The centre the warp parts place by: x0 + (x1 - x0) x 0.5 per axis, NaN
// for an unset coordinate.
floor_point_t lift_centre(const cell_rect& r) {
    // Counts to the outer edge, unlike effect_part_centre, which counts to the last cell. For x0 =
    // 4 and x1 = 5 this gives 4.5, where the other gives 4. The two must not be swapped:
    // fall_t::perform subtracts half a footprint from this result to get back to a corner.
    const auto axis = [](std::int32_t from, std::int32_t to) {
        if (from == kUnsetValue || to == kUnsetValue)
            return std::numeric_limits<float>::quiet_NaN();
        const float a = static_cast<float>(from);
        return a + (static_cast<float>(to) - a) * 0.5f;
    };
    return {axis(r.x0, r.x1), axis(r.y0, r.y1)};
}

// These codes aim the effect at the struck subjects' centres. In effect_t::perform they also rule
// out following the user, even with follow_user set.
bool effect_targets_struck_points(std::int32_t target) {
    return target == 0x220000F4 || target == 0x220000F6 || target == 0x220000F7 ||
           target == 0x220000FD;
}

// The cells of range `range` for the acting unit's size, placed at
// `origin` and turned to `facing`, as points; an unset coordinate gives
// NaN. Nothing without the battle's range table.
std::vector<floor_point_t> effect_range_points(const user_t& user, std::int32_t range,
                                               const cell_rect& origin, std::int32_t facing) {
    std::vector<floor_point_t> out;
    if (user.system == nullptr || user.system->globals == nullptr)
        return out;
    logic::range_request_t request;
    request.range_id = range;
    // The size is the x extent alone; the y extent is not consulted.
    const std::int32_t size = user.cell.x1 - user.cell.x0;
    logic::rangeinf_t* row =
        logic::find_range(user.system->globals->kept.range_table, request, size);
    const logic::offset_list_t offsets = logic::sorted_area_offsets(row, 0, facing);
    const auto coordinate = [](std::int32_t base, std::int32_t offset) {
        if (base == kUnsetValue || offset == kUnsetValue)
            return std::numeric_limits<float>::quiet_NaN();
        // The sum is made in 64 bits, so a base and an offset near the 32-bit limits cannot
        // overflow before the conversion to float.
        return static_cast<float>(std::int64_t{base} + offset);
    };
    // Only the x0, y0 corner of the origin is used, so the offsets count from that corner and not
    // from the centre. The points keep the order of the sorted offsets.
    out.reserve(offsets.size());
    for (const logic::offset_t& o : offsets)
        out.push_back({coordinate(origin.x0, o.x), coordinate(origin.y0, o.y)});
    return out;
}

// The single effect `row` at one unit's rectangle.
tavrin::Interface::node_ptr lift_singly(tavrin::Interface::interface_t& facade, std::int32_t row,
                                        gameid::UNIT_ID unit, const cell_rect& rect) {
    const grid_rect_t at = effect_part_rect(rect);
    const tavrin::Interface::unit_t key = unit;
    tavrin::Interface::interface_t* owner = &facade;
    // The same rectangle serves as the place of the effect and, with the unit's id, as the data
    // handed over with its byte size. The volume query holds the interface by plain pointer, so
    // the interface must outlive every use of the callback.
    return tavrin::Interface::play_singly(
        facade.state(), row, at, 1, &key, sizeof key, &at, sizeof at,
        [owner](tavrin::Interface::rs_volume_t& volume, tavrin::Interface::unit_t u) {
            return owner->query_unit_volume(volume, u);
        });
}

// Places the carried units of `u` on their start (or end) footprints, each
// pushed on `node`.
void warp_place_carried(tavrin::Interface::interface_t& facade, const unit_t& u,
                        const push_ptr& node, bool at_end) {
    // Each placement hangs directly on `node` and not on the previous one, so the carried units do
    // not wait for each other, and the caller's own chain goes on from the same node.
    for (const auto& [unit, footprints] : u.carried_units) {
        const cell_rect& at = at_end ? footprints.second : footprints.first;
        node->push(tavrin::Interface::make_place_actor_callback(facade.state(), unit,
                                                                effect_part_cell(at)));
    }
}

}  // namespace

// Runs only for a timed part. The moments are measured to one aim point, the aim's centre or the
// user's, even when `target` later makes perform play toward several points.
void effect_t::prepare(stage_t& stage, action_t& act, double time, timing_t& timing) const {
    if (!timed || stage.interface == nullptr)
        return;
    const floor_point_t aim = effect_part_centre(at_aim ? act.aim : act.user.cell);
    const tavrin::Interface::effect_moments_t times = tavrin::Interface::effect_timing(
        stage.interface->state(), effect, effect_part_rect(act.user.cell), aim);
    // The impact and the result are overwritten, so the last timed effect prepared decides them,
    // while finish and all_end below can only grow. With time = 2.0, hit = 0.5, end = 1.5 and
    // finish = 3.0, the impact becomes 2.5 and finish 3.5, and all_end is raised to at least 3.5.
    timing.impact = time + times.hit;
    // Mended: the result comes the effect's second moment after the part's
    // time; the performer keeps it after the impact.
    timing.result = time + times.second;
    timing.finish = std::max(timing.finish, time + times.end);
    timing.all_end = std::max(timing.all_end, timing.finish);
}

// Gathers the struck centres, chooses the targets by code, then queues one effect on the second
// node. The skip flag is not looked at, so the effect is queued on a skip as well.
void effect_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                       const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    for (subject_t& s : act.subjects)
        s.centre_known = false;
    std::vector<floor_point_t> struck_points;
    struck_points.reserve(act.struck.size());
    for (subject_t* s : act.struck)
        struck_points.push_back(effect_subject_centre(*s));
    std::vector<floor_point_t> targets;
    bool may_follow = true;
    // Code 0 means the same as the aim code: a single point, which is the user's own centre unless
    // at_aim is set.
    if (target == 0 || target == kTargetAim) {
        targets.push_back(effect_part_centre(at_aim ? act.aim : act.user.cell));
    } else if (target == kTargetSubjects) {
        for (subject_t& s : act.subjects)
            targets.push_back(effect_subject_centre(s));
    } else if (target == kTargetValets || target == kTargetValetsToo) {
        for (subject_t* s : act.struck)
            if (s->is_valet())
                targets.push_back(effect_subject_centre(*s));
    } else if (effect_targets_struck_points(target)) {
        // A copy, not a move: the struck points are still needed below as the effect's hits.
        targets = struck_points;
        may_follow = false;
    } else {
        // Any other code is taken as a range id, so a new target code needs its own branch above.
        // The list stays empty when the user has no battle globals.
        targets = effect_range_points(act.user, target, at_aim ? act.aim : act.user.cell,
                                      act.user.direction);
    }
    // An empty function means the effect does not follow. The actor is looked up now, while the
    // part is being queued, not when the node runs.
    std::function<void(D3DXVECTOR3&)> follow;
    if (follow_user && may_follow && facade.state()->find_actor(act.user.id) != nullptr)
        follow = facade.locater(act.user.id, 0);
    std::vector<grid_cell_t> extras;
    extras.reserve(act.effect_extras.size());
    for (const auto& cell : act.effect_extras)
        extras.push_back({cell.x, cell.y});
    nodes.second->push(tavrin::Interface::play_effect(
        facade.state(), effect,
        effect_source_t{effect_part_rect(act.user.cell), act.user.record_id, act.user.sides},
        act.user.direction, std::move(targets), std::move(struck_points), std::move(extras),
        std::move(follow)));
}

// Row 0 means no effect. The unit's cell is both the place of the effect and its data, and the
// skip flag is ignored.
void singly_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                       const motion_t&, bool) const {
    if (singly == 0 || nodes.second == nullptr || stage.interface == nullptr)
        return;
    const grid_rect_t at = effect_part_rect(act.user.cell);
    nodes.second->push(stage.interface->singly(singly, at, act.user.id, at));
}

// Phase 1 lifts the struck subjects out at their cell and phase 2 lands them at their to_cell; any
// other phase does nothing. Unlike the other parts here, this one queues on the first node.
void warp_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                     const motion_t&, bool) const {
    if ((phase != 1 && phase != 2) || nodes.first == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    tavrin::Interface::implement_t* state = facade.state();
    for (subject_t* s : act.struck) {
        if (phase == 1) {
            warp_place_carried(facade, *s, nodes.first, false);
            // The subject is put on its starting cell before the effect and the launch, so both
            // begin there. Each subject gets its own chain on the first node, so the subjects
            // leave side by side.
            nodes.first
                ->push(tavrin::Interface::make_place_actor_callback(state, s->id,
                                                                    effect_part_cell(s->cell)))
                ->push(lift_singly(facade, kLiftSingly, s->id, s->cell))
                ->push(facade.launch(s->id, 1.0));
            continue;
        }
        push_ptr n = nodes.first;
        if (s->is_player()) {
            // The camera drops its regard and looks at the landing cell.
            n = n->push(tavrin::Interface::make_reset_callback(state));
            n = n->push(facade.look_at_cell(static_cast<std::int32_t>(s->id),
                                            effect_part_cell(s->to_cell),
                                            std::numeric_limits<float>::quiet_NaN(), 0.0f));
        }
        // For the player `n` is now the camera's look, so the carried units and the landing come
        // after it in the chain; for others it is still the first node.
        warp_place_carried(facade, *s, n, true);
        n->push(tavrin::Interface::make_place_actor_callback(state, s->id,
                                                             effect_part_cell(s->to_cell)))
            ->push(facade.subside(s->id, 1.0))
            ->push(facade.wait_time(0.05))
            ->push(lift_singly(facade, kLiftSingly, s->id, s->to_cell))
            ->push(lift_singly(facade, kLandSingly, s->id, s->to_cell));
    }
}

// The effect comes before the launch in the chain, as in the first warp phase, but the launch
// takes the part's own duration.
void rise_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                     const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const user_t& u = act.user;
    warp_place_carried(facade, u, nodes.second, false);
    nodes.second->push(lift_singly(facade, kLiftSingly, u.id, u.cell))
        ->push(facade.launch(u.id, duration));
}

void fall_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                     const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const user_t& u = act.user;
    // Mended: a unit without a row counts as size 1.
    const float k = static_cast<float>(u.record != nullptr ? u.record->footprint() : 1) * 0.5f;
    const floor_point_t aim = lift_centre(act.aim);
    const floor_point_t home = lift_centre(u.to_cell);
    // Turns a centre into the corner of the user's footprint. For an aim with x0 = 10 and x1 = 11
    // the centre is 10.5: size 1 lands at 10, size 2 at 9.5, centred on the aimed cell. An unset
    // coordinate stays NaN through the subtraction.
    const floor_point_t landing{aim.x - k, aim.y - k};
    const floor_point_t back{home.x - k, home.y - k};
    warp_place_carried(facade, u, nodes.second, false);
    // One chain, each step pushed on the step before, so the order here is the order of play: the
    // drop on the aim, the landing effects, the pause, then the slide home and a last effect at
    // to_cell. The landing effects use the aim's rectangle, not the user's footprint.
    nodes.second
        ->push(tavrin::Interface::make_place_actor_at_point_callback(facade.state(), u.id, landing,
                                                                     kFallHeight))
        ->push(facade.subside(u.id, descent))
        ->push(facade.wait_time(0.05))
        ->push(lift_singly(facade, kLiftSingly, u.id, act.aim))
        ->push(lift_singly(facade, kLandSingly, u.id, act.aim))
        ->push(facade.wait_time(pause))
        ->push(facade.stepback(u.id, back, u.direction, slide_height, slide_time))
        ->push(lift_singly(facade, kLiftSingly, u.id, u.to_cell));
}

}  // namespace tavrin::battle::act
