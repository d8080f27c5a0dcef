/*
 * Moves actors up, down and along hops, one step of time at a time, each motion stopping itself at
 * its end. The launch interpolates between two heights, the falls integrate gravity in fixed
 * sub-steps down to a floor, and the toss and the step-back follow a fitted parabola. All but the
 * step-back replace only the height and keep the actor's current horizontal position, so another
 * motion can steer that meanwhile. The falls are not puppet-paced, while the others are.
 */
#include "battle/presentation/interface/actor/motion_cmd/vertical.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

// Mended: a NaN speed made every step's time NaN, so the motion never
// ended; it counts as 1.0.
double speed_of(double speed) {
    if (std::isnan(speed))
        return 1.0;
    // The floor matters to fall_t::step: a speed of 0 would make its sub-step 0, and its loop
    // would never end.
    return std::max(speed, kDoubleEpsilon);
}

}  // namespace

// About 0.155 s at speed 1; a speed of 2 halves it, since the speed scales the elapsed time.
double launch_t::duration_of_launch() {
    return 0.1 * std::sqrt(60.0) / std::sqrt(25.0);
}

launch_t::launch_t(implement_t* state, unit_t unit, double speed)
    : vertical_move_t(state, unit, true),
      duration_(duration_of_launch()),
      speed_(speed_of(speed)) {}

void launch_t::step(battle_actor_t& actor, double dt) {
    elapsed_ += speed_ * dt;
    // Clamped so that a long last step ends on the end height and not beyond it.
    double t = std::min(elapsed_ / duration_, 1.0);
    if (exponent_ != 1.0)
        t = std::pow(t, exponent_);
    const float height = start_ == end_ ? start_ : static_cast<float>(start_ + (end_ - start_) * t);
    D3DXVECTOR3 p = actor.base_position;
    p.y = height;
    actor.set_position(p);
    on_height(actor, height);
    if (elapsed_ >= duration_)
        stop();
}

fall_t::fall_t(implement_t* state, unit_t unit, double speed, float floor)
    : motion_command_t(state, unit, false), floor_(floor), speed_(speed_of(speed)) {}

void fall_t::step(battle_actor_t& actor, double dt) {
    accumulator_ += speed_ * dt;
    // Both the accumulator and the sub-step scale with the speed, so there are 120 sub-steps per
    // second at any speed: a dt of 0.02 runs two and carries the rest over. This keeps the path
    // independent of the frame rate.
    const double sub_step = speed_ / 120.0;
    float height = actor.base_position.y;
    bool done = false;
    while (sub_step <= accumulator_) {
        accumulator_ -= sub_step;
        // The velocity is a distance per sub-step, which is why the next line subtracts it without
        // a time factor.
        velocity_ += gravity_ * sub_step;
        height = static_cast<float>(height - velocity_);
        if (height <= floor_) {
            height = floor_;
            done = true;
            break;
        }
    }
    D3DXVECTOR3 p = actor.base_position;
    p.y = height;
    actor.set_position(p);
    on_height(actor, height);
    if (done)
        stop();
}

drop_t::drop_t(implement_t* state, unit_t unit, double speed)
    : fall_t(state, unit, speed, kHoleFloor) {}

void drop_t::on_height(battle_actor_t& actor, float height) {
    // Acts once, on the first step at or below height 0; the held ground_ handle blocks repeats.
    if (!(height <= 0.0f) || ground_ != nullptr || !actor.puppet)
        return;
    puppet::implement_t& impl = actor.puppet->implement();
    const float no_offset[3] = {kNoFloat, kNoFloat, kNoFloat};
    impl.set_shadow_offset(no_offset);
    ground_ = impl.add_shadow_ground_level(0.0f);
}

void drop_t::on_actor_finish(battle_actor_t*) {
    ground_.reset();
}

subside_t::subside_t(implement_t* state, unit_t unit, double speed)
    : fall_t(state, unit, speed, 0.0f) {}

toss_t::toss_t(implement_t* state, unit_t unit, float apex, double duration, double portion)
    : motion_command_t(state, unit, true),
      duration_(duration),
      portion_(portion),
      // Through (0, 0), (0.5, apex), (1, 0): 4 apex s (1 - s).
      arc_(fit_arc(0.0, 0.0, 0.5, apex, 1.0, 0.0)) {}

void toss_t::step(battle_actor_t& actor, double dt) {
    elapsed_ += dt;
    // A duration of 0 or less (or NaN) ends at once, on the arc's end.
    const bool over = !(elapsed_ < duration_);
    // The portion sets where on the arc the toss ends: 0.5 stops at the apex, 1 back at height 0.
    // With apex 2, portion 1 and a quarter of the duration gone, the height is 4 x 2 x 0.25 x 0.75
    // = 1.5.
    const double s = portion_ * (over ? 1.0 : std::min(elapsed_ / duration_, 1.0));
    D3DXVECTOR3 p = actor.base_position;
    p.y = static_cast<float>(arc_.at(s));
    actor.set_position(p);
    if (over)
        stop();
}

// The arc is fitted from duration_, so duration_ must stay declared before arc_ in the class:
// members are initialised in declaration order.
stepback_t::stepback_t(implement_t* state, unit_t unit, floor_point_t to, std::int32_t direction,
                       float apex, double duration)
    : motion_command_t(state, unit, true),
      start_(kNoFloat, kNoFloat, kNoFloat),
      destination_(floor_point_world(to)),
      final_facing_(direction_facing(direction)),
      duration_(std::isnan(duration) ? kDoubleEpsilon : std::max(duration, kDoubleEpsilon)),
      arc_(fit_arc(0.0, 0.0, duration_ / 2.0, apex, duration_, 0.0)) {}

void stepback_t::step(battle_actor_t& actor, double dt) {
    if (!begun_) {
        begun_ = true;
        elapsed_ = 0.0;
        // Taken on the first step and not at construction, since the actor may have moved before
        // the command runs.
        start_ = actor.base_position;
        // Facing back towards where it came from; no direction when the
        // destination is the start.
        const bool same = start_.x == destination_.x && start_.z == destination_.z;
        // A move along +x gives atan2(0, -1) + pi/2 = 3 pi/2, the facing of direction 6, whose
        // step is (-1, 0).
        turn_actor(actor, same ? kNoFloat
                               : std::atan2(destination_.z - start_.z, start_.x - destination_.x) +
                                     std::numbers::pi_v<float> / 2.0f);
    }
    elapsed_ += dt;
    if (elapsed_ < duration_) {
        D3DXVECTOR3 p = lerp(start_, destination_, elapsed_ / duration_);
        p.y = static_cast<float>(p.y + arc_.at(elapsed_));
        actor.set_position(p);
        return;
    }
    // Set outright, so neither the overshoot nor rounding in the arc shifts the landing point.
    actor.set_position(destination_);
    turn_actor(actor, final_facing_);
    stop();
}

}  // namespace tavrin::Interface
