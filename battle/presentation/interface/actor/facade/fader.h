#pragma once

// The fader of a battle actor: every show and hide of the actor is a
// request to it. Requests are ordered by speed class (lowest first; within
// a class the newest first) and the first request whose completion handle
// still lives decides: a hide holds the actor at its target opacity for as
// long as its handle lives, a show lets it be fully visible. Without a
// hide the opacity rises back to 1.0; fully visible with no request left,
// the fader lets its opacity factor go and leaves the actor.
//
// The actor owns its fader; the mode's advancer container advances it.
// Frame thread only.

#include <cstdint>
#include <deque>
#include <memory>

#include "base/driver/advancer.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class battle_actor_t;

// True when the timing says the change happens at once: mode 0 with its
// flag byte set, or mode 1 with a duration of 0 or less.
bool fades_at_once(const fade_timing_t& timing);

// Not copyable (as every advancer node).
class actor_t::fader_t : public tavrin::advancer::node_t,
                         public std::enable_shared_from_this<actor_t::fader_t> {
public:
    struct request_t {
        std::weak_ptr<const void> completion;
        std::int32_t speed_class = 0;
        bool hiding = false;
        // In [0, 1].
        double target = 1.0;
        fade_timing_t timing;
        fade_timing_t back;
    };

    // The fader of `actor` with a new opacity factor of 1.0 on its puppet
    // (none without a puppet).
    explicit fader_t(const std::shared_ptr<battle_actor_t>& actor);
    ~fader_t() override;

    // Adds a request (nothing when its handle has expired); a target
    // outside [0, 1] is clamped, NaN gives 0. A request that fades at once
    // is applied in the same call.
    void add(request_t request);
    // Busy: the first request whose handle lives is a hide. Expired
    // requests are removed from the front while looking.
    bool busy();
    // Each running step: towards the first live hide's target, else back to
    // 1.0; at 1.0 with no request left the fader releases its factor and
    // leaves the actor.
    void advance(const tavrin::advancer::state_t& state) override;

    // The opacity factor (empty once released or without a puppet).
    const std::shared_ptr<double>& opacity() const { return opacity_; }
    const std::deque<request_t>& requests() const { return requests_; }
    const fade_timing_t& back() const { return back_; }

private:
    void step(double dt);
    // Moves the opacity towards `target` over `duration` seconds.
    void approach(double target, double dt, double duration);

    std::weak_ptr<battle_actor_t> actor_;
    std::shared_ptr<double> opacity_;
    std::deque<request_t> requests_;
    fade_timing_t back_ = fade_timing_t::at_once(false);
    // Set once the factor is released (the fader is done).
    bool released_ = false;
};

using fader_t = actor_t::fader_t;

// The actor's fader, made and registered in the mode's advancer container
// of `actor`'s presentation when the actor has none.
std::shared_ptr<fader_t> fader_of(battle_actor_t& actor);

}  // namespace tavrin::Interface
