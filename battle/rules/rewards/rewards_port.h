#pragma once

// What the rewards need of the battle's mode: the fall-in of a dropped
// object (its actor lifted, then let subside), a reward's presentation on
// the floor (its fall-in and its name on the footer) and the scenario
// script's answer whether a unit family's kotodama is opened. The rewards
// take the battle's state and see neither the mode, the presentation
// facade nor the script host; the battle's mode (battle/mode) implements
// the port over the battle system made on the state (state_t::mode()) and
// installs it for every program that makes a battle. Every operation
// answers plainly (nothing queued, a null node, no answer) for a state
// without a battle system or a battle system without a facade.
//
// User-interface thread only.

#include <cstdint>
#include <optional>

#include "base/ports.h"
#include "battle/state/data/spawn_results.h"

namespace tavrin::battle::unit {
class lower_t;
class litem_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

class state_t;

class rewards_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleRewards;

    virtual ~rewards_port_t() = default;

    // The fall-in of a dropped object (state_t::drop_in_presentation): after
    // `first` (a wait of no time when null) its actor is lifted to height
    // 2.0; the second sequence container then waits for that, for
    // `second`, for `delay` seconds, and lets it subside over 1.0 s. The
    // node the caller queues; null without a facade.
    virtual actor_node_t drop_in(state_t& battle, const actor_node_t& first,
                                 const unit::lower_t& object, const actor_node_t& second,
                                 double delay) const = 0;
    // A reward put on the floor: its fall-in after `chain` (the chain that
    // presents it) queued on the main container, then its display name on
    // its footer.
    virtual void present_reward(state_t& battle, unit::litem_t& item,
                                const actor_node_t& chain) const = 0;
    // The scenario script's "BTL_GetOpenedKotodama" for `family`: its
    // first result when the call succeeded and it is a number; none
    // without a script.
    virtual std::optional<double> opened_kotodama(state_t& battle, std::int32_t family) const = 0;
};

// The installed port; null, logged once, when none is installed
// (battle/rules/rewards/battle_rules_rewards_install.cpp).
const rewards_port_t* rewards_port();

}  // namespace tavrin::battle
