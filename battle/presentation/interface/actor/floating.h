#pragma once

// The floating of a battle actor: while the actor keeps this node, every
// running step moves its phase on by the step's time and lifts the actor
// by (1 - cos phase) + 0.1 world units, so it bobs between 0.1 and 2.1
// above its place with a period of 2 pi seconds. A figure frozen by a live
// colour inversion stands still. The mode core's advancer container holds
// the node weakly; the actor holds it (battle_actor_t::set_floating).

#include <memory>

#include "base/driver/advancer.h"

namespace tavrin::Interface {

class battle_actor_t;

class floating_t final : public tavrin::advancer::node_t {
public:
    explicit floating_t(std::weak_ptr<battle_actor_t> actor) : actor_(std::move(actor)) {}

    void advance(const tavrin::advancer::state_t& state) override;

    // Radians since the node was made (frozen steps not counted).
    double phase() const { return phase_; }

private:
    std::weak_ptr<battle_actor_t> actor_;
    double phase_ = 0.0;
};

}  // namespace tavrin::Interface
