/*
 * Sets a battle actor's height offset from a phase that changes only on steps passing every check,
 * so a stopped or frozen actor resumes from the same point.
 */
#include "battle/presentation/interface/actor/floating.h"

#include <cmath>

#include "battle/presentation/interface/actor/battle_actor.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

void floating_t::advance(const tavrin::advancer::state_t& state) {
    if (!state.running)
        return;
    const std::shared_ptr<battle_actor_t> actor = actor_.lock();
    if (!actor)
        return;
    // The newest live colour-inversion request freezes the figure.
    if (actor->puppet && actor->puppet->implement().is_inverted())
        return;
    phase_ += state.step_time;
    // Assigned, not added: at phase pi it is 2.1.
    actor->offset.y = static_cast<float>((1.0 - std::cos(phase_)) + 0.1);
    actor->refresh_position();
}

}  // namespace tavrin::Interface
