#pragma once

// How the spawning rules present what they bring onto the floor: the
// on-screen actors of new units, floor objects and items, their hide while
// a caller's hold lives, and the resources loaded ahead of a unit's first
// use. The rules take the battle's state and see neither the mode nor the
// presentation facade; the battle's mode (battle/mode) implements the port
// over the battle system made on the state (state_t::mode()) and installs
// it for every program that makes a battle. Every operation answers plainly
// (no actor, null chains, nothing loaded) for a state without a battle
// system or a battle system without a facade.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/ports.h"
#include "battle/state/data/spawn_results.h"

namespace tavrin::battle::unit {
class unit_t;
class lower_t;
class litem_t;
class player_unit_t;
class bogey_unit_t;
class valet_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

class state_t;

class actor_making_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleActorMaking;

    virtual ~actor_making_port_t() = default;

    // The attach of a new object's actor with its follow-ups, routed by the
    // battle's set-up state (system_t::attach_unit_actor and its siblings,
    // battle/state/system.h).
    virtual actor_link_t attach_unit_actor(state_t& battle, unit::unit_t& unit,
                                           bool sequence) const = 0;
    virtual actor_link_t attach_lower_actor(state_t& battle, unit::lower_t& object,
                                            bool sequence) const = 0;
    virtual actor_link_t attach_item_actor(state_t& battle, unit::litem_t& item,
                                           bool sequence) const = 0;
    virtual actor_link_t attach_party_actor(state_t& battle, unit::unit_t& unit) const = 0;
    // Hide-and-hold: chains onto `chain` the hide of the actor of `serial`
    // (default timings, `hide_option`, no delay) while `hold` lives and the
    // wait for that actor; `chain` then names the wait. Nothing when `chain`
    // or `hold` is null.
    virtual void hide_and_hold(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                               const std::shared_ptr<void>& hold,
                               std::int32_t hide_option) const = 0;
    // Loads the resources of unit id `id` ahead of its first use.
    virtual void preload(state_t& battle, std::int32_t id) const = 0;
    // Raises the battle's spawn time to the length of the unit's appear
    // motion (a finite one only).
    virtual void note_appear_time(state_t& battle, unit::unit_t& unit) const = 0;
    // Queues on the second container the show of the unit's actor once
    // `hold` is released.
    virtual void show_unit_actor(state_t& battle, unit::unit_t& unit,
                                 const std::shared_ptr<void>& hold) const = 0;
    // The bogey's actor (update flags `mode`) on the update container, a
    // wait for `watched` (when given) and for both the player's and the
    // bogey's actors to be free, and, for a mode other than 1, the bogey's
    // hide held by a new token with `option` as its second timing. Fills
    // `out`'s token, node and container.
    virtual void present_bogey(state_t& battle, unit::bogey_unit_t& bogey,
                               const unit::player_unit_t& player, hide_option_t option,
                               const actor_node_t& watched, std::int32_t mode,
                               bogey_spawn_t& out) const = 0;
    // A called companion: chains onto `chain` a wait for `watched` (when
    // given) and the companion's entry on the HUD under record id
    // `record_id`. Nothing when `chain` is null.
    virtual void present_valet(state_t& battle, unit::valet_unit_t& valet, std::int32_t record_id,
                               const actor_node_t& watched, actor_node_t& chain) const = 0;
};

// The installed port; null, logged once, when none is installed
// (battle/rules/spawn/battle_rules_spawn_install.cpp).
const actor_making_port_t* actor_making();

}  // namespace tavrin::battle
