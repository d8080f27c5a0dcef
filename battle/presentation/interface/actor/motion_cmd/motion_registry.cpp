/*
 * Answers the port's motion operations by building the matching command for this registry's state
 * and returning it as a node. No actor is looked up or moved here, so a request for a unit without
 * an actor still yields a command. Clamping and conversion of the arguments are left to the
 * makers.
 */
#include "battle/presentation/interface/actor/motion_cmd/motion_registry.h"

#include "battle/presentation/interface/actor/motion_cmd/makers.h"

namespace tavrin::Interface {

using namespace motion_cmd;

// The time goes in with its plain sign; make_run does the negation that marks it as per cell, so
// negating it here would clamp it to 0.
node_ptr motion_registry_t::run(unit_t unit, grid_cell_t to, double time_per_cell) {
    return make_run(&state(), unit, to, time_per_cell);
}

node_ptr motion_registry_t::fly(unit_t unit, grid_cell_t to, double time) {
    return make_fly(&state(), unit, to, time);
}

node_ptr motion_registry_t::launch(unit_t unit, double speed) {
    return make_launch(&state(), unit, speed);
}

node_ptr motion_registry_t::subside(unit_t unit, double speed) {
    return make_subside(&state(), unit, speed);
}

node_ptr motion_registry_t::drop(unit_t unit, double speed) {
    return make_drop(&state(), unit, speed);
}

node_ptr motion_registry_t::toss(unit_t unit, float apex, double duration, double portion) {
    return make_toss(&state(), unit, apex, duration, portion);
}

node_ptr motion_registry_t::stepback(unit_t unit, floor_point_t to, std::int32_t direction,
                                     float apex, double duration) {
    return make_stepback(&state(), unit, to, direction, apex, duration);
}

// The port's record type selects the make_step overload that sorts out angle, target and
// direction.
node_ptr motion_registry_t::step(unit_t unit, const step_t& step) {
    return make_step(&state(), unit, step);
}

node_ptr motion_registry_t::move2(unit_t unit, grid_cell_t to, std::int32_t direction,
                                  double duration, bool dust, float apex) {
    return make_move2(&state(), unit, to, direction, duration, dust, apex);
}

node_ptr motion_registry_t::recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go,
                                    double hold, double back) {
    return make_recipro(&state(), unit, home, target, go, hold, back);
}

// The three zeros fill parameters that make_dynamic ignores; they carry no setting.
node_ptr motion_registry_t::dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                                    float arc) {
    return make_dynamic(&state(), unit, 0, 0, 0, other, point, duration, arc);
}

// The handle is passed on as a weak one, so this call does not keep the watched object alive.
node_ptr motion_registry_t::unit_wait(unit_t unit, weak_handle watched) {
    return make_unit_wait(&state(), unit, watched);
}

node_ptr motion_registry_t::hiscale(unit_t unit, weak_handle watched, float height, float factor) {
    return make_hiscale(&state(), unit, watched, height, factor);
}

node_ptr motion_registry_t::blur(unit_t unit, weak_handle watched) {
    return make_blur(&state(), unit, watched);
}

}  // namespace tavrin::Interface
