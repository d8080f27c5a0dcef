/*
 * Joins two roles in one object: the inherited registry of actors and the factory of the commands
 * that later look their actors up. Each override only creates a node, and the caller has to hand
 * it to a driver before anything moves.
 */
#pragma once

// The program's actors port: the actor registry with the motion commands
// as the bodies of its motion operations.

#include <cstdint>

#include "battle/presentation/interface/actor/actor_registry.h"

namespace tavrin::Interface {

class motion_registry_t final : public actor_registry_t {
public:
    using actor_registry_t::actor_registry_t;

    // Seconds per cell here, but total seconds in fly: with 0.25, four cells in a straight line
    // take 1 s to run and 0.25 s to fly.
    node_ptr run(unit_t unit, grid_cell_t to, double time_per_cell) override;
    node_ptr fly(unit_t unit, grid_cell_t to, double time) override;
    node_ptr launch(unit_t unit, double speed) override;
    node_ptr subside(unit_t unit, double speed) override;
    node_ptr drop(unit_t unit, double speed) override;
    node_ptr toss(unit_t unit, float apex, double duration, double portion) override;
    node_ptr stepback(unit_t unit, floor_point_t to, std::int32_t direction, float apex,
                      double duration) override;
    // The record's target pointer is read during the call, so it need not outlive it.
    node_ptr step(unit_t unit, const step_t& step) override;
    node_ptr move2(unit_t unit, grid_cell_t to, std::int32_t direction, double duration, bool dust,
                   float apex) override;
    node_ptr recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go, double hold,
                     double back) override;
    node_ptr dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                     float arc) override;
    node_ptr unit_wait(unit_t unit, weak_handle watched) override;
    node_ptr hiscale(unit_t unit, weak_handle watched, float height, float factor) override;
    node_ptr blur(unit_t unit, weak_handle watched) override;
};

}  // namespace tavrin::Interface
