#pragma once

// The small self-removing nodes that drive one value of a battle actor for
// a while: the faders that bring its opacity to 0 or back to full (2.0 per
// second), the timed opacity curve and the timed scale. The mode core's
// holder of self-removing nodes keeps each until it is done (or its actor
// is gone); its advancer container runs them. They hold the actor weakly.
//
// Frame thread only.

#include <memory>

#include "base/driver/advancer.h"
#include "base/driver/suicider.h"

namespace tavrin::Interface {

class battle_actor_t;

// The opacity change of a fader, per second.
inline constexpr double kFadeSpeed = 2.0;

// Fades the actor out or in. `at_once` first resets the marker's first
// mark. Out, only for actors with flag_a: at once, a new factor of 0 (also
// a hide handle of the marker); otherwise a fade-out on the actor's factor
// (a new one of 1.0 when it has none) that stops the running fader. In,
// only while the actor holds a factor: at once, the factor goes; otherwise
// a fade-in takes it over (a running fade-out goes on on the same factor).
// A fade out refreshes the marker.
void fade(battle_actor_t& actor, bool in, bool at_once);
// A timed opacity on a new factor of 1.0: to `to` over `rise` seconds, held
// until end - fall, back to 1.0 at `end`; then the factor goes.
void time_alpha(battle_actor_t& actor, double to, double end, double rise, double fall);
// The base scale runs from the figure's vertical scale (1.0 without a
// figure) to `to` over `duration` seconds.
void scale(battle_actor_t& actor, float to, double duration);

class fader_node_t : public tavrin::suicider::node_t, public tavrin::advancer::node_t {
public:
    explicit fader_node_t(std::shared_ptr<double> factor) : factor(std::move(factor)) {}

    void advance(const tavrin::advancer::state_t& state) override;
    // One running step of `dt` seconds.
    virtual void step(double dt) = 0;

    std::shared_ptr<double> factor;
    double speed = kFadeSpeed;
};

// To 1.0; then the factor goes (the actor is fully opaque).
class fadein_t final : public fader_node_t {
public:
    using fader_node_t::fader_node_t;
    void step(double dt) override;
};

// To 0; the actor keeps the factor (it stays invisible until a fade-in).
class fadeout_t final : public fader_node_t {
public:
    using fader_node_t::fader_node_t;
    void step(double dt) override;
};

class alpha_timer_t final : public tavrin::suicider::node_t, public tavrin::advancer::node_t {
public:
    alpha_timer_t(std::shared_ptr<double> factor, double to, double end, double rise, double fall);

    void advance(const tavrin::advancer::state_t& state) override;
    // One running step of `dt` seconds (nothing unless above 0).
    void step(double dt);

    std::shared_ptr<double> factor;
    double from = 1.0;
    double to;
    double elapsed = 0.0;
    double end;
    double rise;
    double fall_start;
};

class scaler_t final : public tavrin::advancer::node_t, public tavrin::suicider::node_t {
public:
    scaler_t(const std::shared_ptr<battle_actor_t>& actor, float to, double duration);

    void advance(const tavrin::advancer::state_t& state) override;
    void step(double dt);

    std::weak_ptr<battle_actor_t> actor;
    float from;
    float to;
    double elapsed = 0.0;
    double duration;
};

}  // namespace tavrin::Interface
