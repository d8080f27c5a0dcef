/*
 * Turns move requests into shared motion commands, settling the values whose meaning depends on
 * the command's constructor. The times of the fly and the run are clamped and signed here, because
 * a horizontal move reads the sign as the choice between a total time and a time per cell. The
 * step makers reduce home cells, directions and the port's record to one form: a floor point, an
 * angle, an optional target and a shape. The remaining makers pass on the arguments they use
 * without checking ranges.
 */
#include "battle/presentation/interface/actor/motion_cmd/makers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "field/floor/grid.h"

namespace tavrin::Interface::motion_cmd {

namespace {

constexpr float kDiagonal = 1.4142135f;

floor_point_t cell_point(grid_cell_t cell) {
    return {stratum::coordinate_to_float(cell.x), stratum::coordinate_to_float(cell.y)};
}

// Eighths of a full turn: direction 2 gives pi/2 and direction 7 gives 7 pi/4. direction_facing
// gives -pi/4 for direction 7, the same heading one turn lower, so the two agree only modulo 2 pi.
float direction_angle(std::int32_t direction) {
    if (direction < 0 || direction > 7)
        return kNoFloat;
    return static_cast<float>(direction) * 2.0f * std::numbers::pi_v<float> / 8.0f;
}

// Works on a copy, so the caller's shape keeps its distance. The odd directions cross a cell
// corner to corner: a distance of 2 becomes about 2.83 in direction 3 and stays 2 in direction 4.
step_shape_t diagonal(step_shape_t shape, std::int32_t direction) {
    if (direction == 1 || direction == 3 || direction == 5 || direction == 7)
        shape.distance *= kDiagonal;
    return shape;
}

}  // namespace

std::shared_ptr<fly_t> make_fly(implement_t* state, unit_t unit, grid_cell_t to, double time) {
    // A negative value would reach the move as seconds per cell, so -2 becomes 0 and the unit
    // arrives on the first step. NaN needs its own test, since std::max(NaN, 0.0) returns its
    // first argument, the NaN.
    const double duration = std::isnan(time) ? 0.0 : std::max(time, 0.0);
    return std::make_shared<fly_t>(state, unit, to, duration, 1.0);
}

std::shared_ptr<run_t> make_run(implement_t* state, unit_t unit, grid_cell_t to, double time) {
    // Negative: seconds per cell.
    const double per_cell = std::isnan(time) ? 0.0 : std::max(time, 0.0);
    // The minus sign selects the time per cell: a time of 0.2 is passed as -0.2, and a straight
    // run of three cells takes 0.6 s. A time of 0 gives -0.0, which is no less than zero and still
    // means no duration.
    return std::make_shared<run_t>(state, unit, to, -per_cell, 1.0);
}

std::shared_ptr<launch_t> make_launch(implement_t* state, unit_t unit, double speed) {
    return std::make_shared<launch_t>(state, unit, speed);
}

std::shared_ptr<drop_t> make_drop(implement_t* state, unit_t unit, double speed) {
    return std::make_shared<drop_t>(state, unit, speed);
}

std::shared_ptr<subside_t> make_subside(implement_t* state, unit_t unit, double speed) {
    return std::make_shared<subside_t>(state, unit, speed);
}

std::shared_ptr<toss_t> make_toss(implement_t* state, unit_t unit, float apex, double duration,
                                  double portion) {
    return std::make_shared<toss_t>(state, unit, apex, duration, portion);
}

std::shared_ptr<stepback_t> make_stepback(implement_t* state, unit_t unit, floor_point_t to,
                                          std::int32_t direction, float apex, double duration) {
    return std::make_shared<stepback_t>(state, unit, to, direction, apex, duration);
}

std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit, grid_cell_t home,
                                  std::int32_t direction, const step_shape_t& shape) {
    return std::make_shared<step_t>(state, unit, cell_point(home), direction_angle(direction),
                                    nullptr, diagonal(shape, direction));
}

std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit, floor_point_t home, float angle,
                                  const step_shape_t& shape) {
    return std::make_shared<step_t>(state, unit, home, angle, nullptr, shape);
}

std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit, grid_cell_t home,
                                  std::int32_t direction, floor_point_t target,
                                  const step_shape_t& shape) {
    // The pointer names this function's own parameter and dangles after the return, so the step's
    // constructor has to copy the point, not keep the address. The shape goes in without the
    // diagonal factor, as its distance plays no part here.
    return std::make_shared<step_t>(state, unit, cell_point(home), direction_angle(direction),
                                    &target, shape);
}

std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit,
                                  const actors_port_t::step_t& step) {
    step_shape_t shape;
    shape.final_record = step.final_record;
    shape.out_height = step.out_height;
    shape.out_time = step.out_time;
    shape.return_start = step.return_start;
    shape.back_time = step.back_time;
    shape.warp = step.warp;
    shape.distance = step.distance;
    shape.back_height = step.back_height;
    // The order settles a record that fills several fields: an angle wins over a target, and a
    // target over a plain direction. Only the last path scales the distance for diagonals, so an
    // angle of pi/4 goes just the given distance.
    if (step.by_angle)
        return make_step(state, unit, step.home_point, step.angle, shape);
    if (step.target != nullptr)
        return make_step(state, unit, step.home, step.direction, *step.target, shape);
    return make_step(state, unit, step.home, step.direction, shape);
}

std::shared_ptr<move2_t> make_move2(implement_t* state, unit_t unit, grid_cell_t to,
                                    std::int32_t direction, double duration, bool dust,
                                    float apex) {
    return std::make_shared<move2_t>(state, unit, to, direction, duration, dust, apex);
}

std::shared_ptr<recipro_t> make_recipro(implement_t* state, unit_t unit, grid_cell_t home,
                                        floor_point_t target, double go, double hold, double back) {
    return std::make_shared<recipro_t>(state, unit, home, target, go, hold, back);
}

std::shared_ptr<dynamic_t> make_dynamic(implement_t* state, unit_t unit, std::int32_t, std::int32_t,
                                        std::int32_t, unit_t other, std::int32_t point,
                                        double duration, float arc_height) {
    return std::make_shared<dynamic_t>(state, unit, other, point, duration, arc_height);
}

std::shared_ptr<hiscale_t> make_hiscale(implement_t* state, unit_t unit,
                                        std::weak_ptr<const void> watched, float height,
                                        float maximum) {
    return std::make_shared<hiscale_t>(state, unit, std::move(watched), height, maximum);
}

std::shared_ptr<blur_t> make_blur(implement_t* state, unit_t unit,
                                  std::weak_ptr<const void> watched) {
    return std::make_shared<blur_t>(state, unit, std::move(watched));
}

std::shared_ptr<unit_wait_t> make_unit_wait(implement_t* state, unit_t unit,
                                            std::weak_ptr<const void> watched) {
    return std::make_shared<unit_wait_t>(state, unit, std::move(watched));
}

std::shared_ptr<swap_t> make_swap(implement_t* state, unit_t unit,
                                  std::weak_ptr<battle_actor_t> actor,
                                  std::weak_ptr<const void> watched, floor_point_t start,
                                  floor_point_t centre, double duration, bool reveal) {
    return std::make_shared<swap_t>(state, unit, std::move(actor), std::move(watched), start,
                                    centre, duration, reveal);
}

}  // namespace tavrin::Interface::motion_cmd
