#pragma once

// Commands that last while another object lives: the after-images of a
// moving actor (a fading copy every 0.025 s), the plain wait on an object
// and the swap (a half turn about a centre, fading out or in, once the
// watched object is gone).

#include <cstdint>
#include <memory>

#include "base/driver/suicider.h"
#include "battle/presentation/interface/actor/motion_cmd/motion_command.h"

namespace tavrin::puppet {
class puppet_t;
}

namespace tavrin::Interface {

class blur_t : public motion_command_t {
public:
    static constexpr double kInterval = 0.025;

    // One after-image: the copy fades from opacity 0.75 to 0 over 0.3 s
    // while its blue tint darkens from 128 to 48, then lets the copy go.
    class fadeout_t : public tavrin::advancer::node_t, public tavrin::suicider::node_t {
    public:
        static constexpr double kDuration = 0.3;

        explicit fadeout_t(std::shared_ptr<puppet::puppet_t> copy);
        ~fadeout_t() override;

        void advance(const tavrin::advancer::state_t& state) override;

        const std::shared_ptr<puppet::puppet_t>& copy() const { return copy_; }
        const std::shared_ptr<double>& opacity() const { return opacity_; }
        const std::shared_ptr<D3DXCOLOR>& colour() const { return colour_; }

    private:
        void apply(double t);

        std::shared_ptr<puppet::puppet_t> copy_;
        std::shared_ptr<double> opacity_;
        std::shared_ptr<D3DXCOLOR> colour_;
        double elapsed_ = 0.0;
        double duration_ = kDuration;
    };

    blur_t(implement_t* state, unit_t unit, std::weak_ptr<const void> watched);

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    std::weak_ptr<const void> watched_;
    double interval_ = kInterval;
    // The first image comes on the first step.
    double countdown_ = kSmallestNormal;
};

class unit_wait_t : public motion_command_t {
public:
    unit_wait_t(implement_t* state, unit_t unit, std::weak_ptr<const void> watched);

protected:
    void step(battle_actor_t& actor, double dt) override;

private:
    std::weak_ptr<const void> watched_;
};

// Not bound to a unit's queue: it finds its actor itself.
class swap_t : public sustained_command_t, public tavrin::advancer::node_t {
public:
    // `start` and `centre` are floor points in cell units. `actor` may be
    // empty: the actor of `unit` is then looked up on the first step.
    swap_t(implement_t* state, unit_t unit, std::weak_ptr<battle_actor_t> actor,
           std::weak_ptr<const void> watched, floor_point_t start, floor_point_t centre,
           double duration, bool reveal);

    void advance(const tavrin::advancer::state_t& state) override;

    const std::shared_ptr<double>& opacity() const { return opacity_; }

private:
    unit_t unit_;
    std::weak_ptr<battle_actor_t> actor_;
    std::weak_ptr<const void> watched_;
    floor_point_t start_;
    floor_point_t centre_;
    double radius_;
    double elapsed_ = 0.0;
    double duration_;
    double opacity_from_;
    double opacity_to_;
    std::shared_ptr<double> opacity_;
    double angle_from_;
    double angle_to_;
    bool begun_ = false;
};

}  // namespace tavrin::Interface
