#pragma once

// Moves in height and arcs: the launch (up to 60 in about 0.155 s), the
// falls (a drop through the floor into a hole, a subside onto the floor),
// the toss (a parabola back to the floor, or to its apex for half a toss)
// and the step back (an arc to a floor point, facing back the way it came,
// then the final facing).

#include <cstdint>
#include <memory>

#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"

namespace tavrin::Interface {

class vertical_move_t : public motion_command_t {
public:
    using motion_command_t::motion_command_t;

protected:
    // Told of every height set.
    virtual void on_height(battle_actor_t& actor, float height) {
        (void)actor;
        (void)height;
    }
};

class launch_t : public vertical_move_t {
public:
    // 0.1 s for every sqrt(25) units of the 60.
    static double duration_of_launch();

    // `speed` multiplies the step time: NaN counts as 1.0, and it is
    // floored at the double epsilon.
    launch_t(implement_t* state, unit_t unit, double speed);

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    double elapsed_ = 0.0;
    double duration_;
    double exponent_ = 1.0;
    double speed_;
    float start_ = 0.0f;
    float end_ = 60.0f;
};

class fall_t : public motion_command_t {
public:
    static constexpr double kGravity = 9.80665;

    fall_t(implement_t* state, unit_t unit, double speed, float floor);

protected:
    // Falls in sub-steps of speed / 120 s; the velocity is in units per
    // sub-step.
    void step(battle_actor_t& actor, double dt) override;
    virtual void on_height(battle_actor_t& actor, float height) {
        (void)actor;
        (void)height;
    }

private:
    float floor_;
    double gravity_ = kGravity;
    double velocity_ = 0.0;
    double accumulator_ = 0.0;
    double speed_;
};

class drop_t : public fall_t {
public:
    static constexpr float kHoleFloor = -52.5f;

    drop_t(implement_t* state, unit_t unit, double speed);

    // Whether the drop holds a ground level for the shadow.
    bool holds_ground() const { return ground_ != nullptr; }

protected:
    // Once the figure sinks to the floor, the shadow stays on the floor: the
    // offset off, a ground level 0.
    void on_height(battle_actor_t& actor, float height) override;
    void on_actor_finish(battle_actor_t* actor) override;

private:
    std::shared_ptr<float> ground_;
};

class subside_t : public fall_t {
public:
    subside_t(implement_t* state, unit_t unit, double speed);
};

class toss_t : public motion_command_t {
public:
    toss_t(implement_t* state, unit_t unit, float apex, double duration, double portion);

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    double elapsed_ = 0.0;
    double duration_;
    double portion_;
    arc_t arc_;
};

class stepback_t : public motion_command_t {
public:
    stepback_t(implement_t* state, unit_t unit, floor_point_t to, std::int32_t direction,
               float apex, double duration);

    float final_facing() const { return final_facing_; }

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    D3DXVECTOR3 start_;
    D3DXVECTOR3 destination_;
    float final_facing_;
    double duration_;
    double elapsed_ = 0.0;
    arc_t arc_;
    bool begun_ = false;
};

}  // namespace tavrin::Interface
