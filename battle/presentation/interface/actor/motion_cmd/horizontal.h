#pragma once

// Horizontal moves: the fly (straight, linear, in a given time) and the run
// (the same at a time per cell, with its running animation). A move changes
// the actor's logical cell and room at its start, holds a move token while
// it runs, spends the time the previous move overshot at once (at most
// 1/30 s, with a re-step of the mode) and leaves its own overshoot for the
// next one, so a route of moves takes exactly the sum of their times.

#include <cstdint>
#include <memory>

#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"

namespace tavrin::Interface {

class sustained_move_actor_command_t : public motion_command_t {
public:
    using motion_command_t::motion_command_t;
};

class horizontal_move_t : public sustained_move_actor_command_t {
public:
    // `duration` in seconds; negative: seconds per cell of the distance.
    // NaN counts as 0 (arrival on the first step).
    horizontal_move_t(implement_t* state, unit_t unit, grid_cell_t to, double duration,
                      double exponent);

    double duration() const { return duration_; }
    double elapsed() const { return elapsed_; }

protected:
    void on_actor_start(battle_actor_t& actor) override;
    void on_actor_finish(battle_actor_t* actor) override;
    void step(battle_actor_t& actor, double dt) override;

private:
    std::shared_ptr<int> token_;
    grid_cell_t to_;
    D3DXVECTOR3 start_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 destination_{0.0f, 0.0f, 0.0f};
    double elapsed_ = 0.0;
    double arrival_ = 0.0;
    double duration_;
    double exponent_;
};

class fly_t : public horizontal_move_t {
public:
    using horizontal_move_t::horizontal_move_t;
};

class animated_horizontal_move_t : public horizontal_move_t {
public:
    using horizontal_move_t::horizontal_move_t;
};

class run_t : public animated_horizontal_move_t {
public:
    static constexpr std::int32_t kRunMotion = 111;

    run_t(implement_t* state, unit_t unit, grid_cell_t to, double duration, double exponent);

    // The running animation's handle while the run holds it.
    const std::shared_ptr<void>& motion() const { return motion_; }

protected:
    void on_actor_start(battle_actor_t& actor) override;
    void on_actor_finish(battle_actor_t* actor) override;

private:
    void play(battle_actor_t& actor);
    // Hands the cycle's handle to a holder that keeps it 0.1 s.
    void keep_briefly();

    std::int32_t motion_id_ = kRunMotion;
    std::shared_ptr<void> motion_;
};

}  // namespace tavrin::Interface
