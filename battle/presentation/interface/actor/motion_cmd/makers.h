#pragma once

// The makers of the actors' motion commands. Each builds its command for
// the presentation state and unit and returns it; nothing moves until a
// driver container starts it. Times are seconds, heights and distances world
// units, cells and floor points grid units.

#include <cstdint>
#include <memory>

#include "battle/presentation/interface/actor/motion_cmd/composite.h"
#include "battle/presentation/interface/actor/motion_cmd/horizontal.h"
#include "battle/presentation/interface/actor/motion_cmd/vertical.h"
#include "battle/presentation/interface/actor/motion_cmd/watchers.h"
#include "battle/presentation/interface/actors_port.h"

// The makers live in their own namespace: the facade's makers of the same
// names route through the actors port, whose bodies these are.
namespace tavrin::Interface::motion_cmd {

// To the cell in `time` (max(time, 0); NaN counts as 0).
std::shared_ptr<fly_t> make_fly(implement_t* state, unit_t unit, grid_cell_t to, double time);
// To the cell at `time` seconds per cell, with the running animation.
std::shared_ptr<run_t> make_run(implement_t* state, unit_t unit, grid_cell_t to, double time);
std::shared_ptr<launch_t> make_launch(implement_t* state, unit_t unit, double speed);
std::shared_ptr<drop_t> make_drop(implement_t* state, unit_t unit, double speed);
std::shared_ptr<subside_t> make_subside(implement_t* state, unit_t unit, double speed);
std::shared_ptr<toss_t> make_toss(implement_t* state, unit_t unit, float apex, double duration,
                                  double portion);
// `direction` 0..7 is the final facing (any other: none).
std::shared_ptr<stepback_t> make_stepback(implement_t* state, unit_t unit, floor_point_t to,
                                          std::int32_t direction, float apex, double duration);

// The steps: from a home cell (unset coordinates give NaN) in a direction
// 0..7 (the diagonals go sqrt(2) times the distance; above 7 no
// direction); from a home point at an angle; from a home cell to an
// explicit target (the distance is not used); and from the actors port's
// record of any of them.
std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit, grid_cell_t home,
                                  std::int32_t direction, const step_shape_t& shape);
std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit, floor_point_t home, float angle,
                                  const step_shape_t& shape);
std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit, grid_cell_t home,
                                  std::int32_t direction, floor_point_t target,
                                  const step_shape_t& shape);
std::shared_ptr<step_t> make_step(implement_t* state, unit_t unit,
                                  const actors_port_t::step_t& step);

// `direction` -1: no final facing; `apex` above 0 hops.
std::shared_ptr<move2_t> make_move2(implement_t* state, unit_t unit, grid_cell_t to,
                                    std::int32_t direction, double duration, bool dust, float apex);
std::shared_ptr<recipro_t> make_recipro(implement_t* state, unit_t unit, grid_cell_t home,
                                        floor_point_t target, double go, double hold, double back);
// The three leading values are not used.
std::shared_ptr<dynamic_t> make_dynamic(implement_t* state, unit_t unit, std::int32_t, std::int32_t,
                                        std::int32_t, unit_t other, std::int32_t point,
                                        double duration, float arc_height);
std::shared_ptr<hiscale_t> make_hiscale(implement_t* state, unit_t unit,
                                        std::weak_ptr<const void> watched, float height,
                                        float maximum);
std::shared_ptr<blur_t> make_blur(implement_t* state, unit_t unit,
                                  std::weak_ptr<const void> watched);
std::shared_ptr<unit_wait_t> make_unit_wait(implement_t* state, unit_t unit,
                                            std::weak_ptr<const void> watched);
std::shared_ptr<swap_t> make_swap(implement_t* state, unit_t unit,
                                  std::weak_ptr<battle_actor_t> actor,
                                  std::weak_ptr<const void> watched, floor_point_t start,
                                  floor_point_t centre, double duration, bool reveal);

}  // namespace tavrin::Interface::motion_cmd
