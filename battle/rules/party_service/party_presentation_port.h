#pragma once

// How the party's services present what they do: the player's exchange
// (its hide and hold, the player actor and drawer, the voice, the hug, the
// swaps and erasures of the actors that leave, the HP and TP gauges and
// the call-backs), the conditions renewed after a placement, the MP gauge,
// the cockpit with the DP gauge, the change of an arriving enemy and the
// screen's readiness for a switch. The services take the battle's state
// and see neither the mode nor the presentation facade; the battle's mode
// (battle/mode) implements the port over the battle system made on the
// state (state_t::mode()) and installs it for every program that makes a
// battle. Every operation answers plainly (nothing chained, null chains,
// no screen) for a state without a battle system or a battle system
// without a facade.
//
// The operations that take `chain` chain their commands behind it and
// leave it naming the last command chained; they chain nothing onto a
// null chain.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/math/horizontal.h"
#include "base/ports.h"
#include "base/string.h"
#include "battle/state/data/spawn_results.h"

namespace tavrin::battle::unit {
class unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

class state_t;

class party_presentation_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattlePartyPresentation;

    virtual ~party_presentation_port_t() = default;

    // Whether the battle screen exists and waits for the player's input
    // (system_t::is_screen_idle); false without a battle system.
    virtual bool is_screen_idle(const state_t& battle) const = 0;

    // ---- Commands chained behind a caller's chain.

    // A new start node (a wait of no time) in the main container; null
    // without a facade.
    virtual actor_node_t fresh_chain(state_t& battle) const = 0;
    // Chains behind `on` the erasure of the actor of `serial`; `on` stays
    // as it is (several erasures hang off one node).
    virtual void erase_actor_on(state_t& battle, const actor_node_t& on,
                                std::uint32_t serial) const = 0;
    // Chains the erasure of the actor of `serial`.
    virtual void erase_actor(state_t& battle, actor_node_t& chain, std::uint32_t serial) const = 0;
    // Chains a wait of `seconds`.
    virtual void wait_time(state_t& battle, actor_node_t& chain, double seconds) const = 0;
    // Chains a call of `perform` when it is set.
    virtual void call(state_t& battle, actor_node_t& chain,
                      std::function<void()> perform) const = 0;

    // ---- The player's exchange (state_t::replace_player).

    // The new player's hide held by a new token: the main container waits
    // for the token, the chain hides the actor of `serial` at once. The
    // token (null without a facade).
    virtual std::shared_ptr<std::int32_t> hold_new_player(state_t& battle, actor_node_t& chain,
                                                          std::uint32_t serial) const = 0;
    // Chains the player actor of `serial` and the player drawer of
    // `record_id`.
    virtual void set_player_actor(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                                  std::int32_t record_id) const = 0;
    // Chains the entry voice of `record_id`.
    virtual void voice(state_t& battle, actor_node_t& chain, std::int32_t record_id) const = 0;
    // Chains the hug of `serial` holding `held` (0 none) as it is made
    // again, or the end of the hug of `held`.
    virtual void hold_hug(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                          std::uint32_t held) const = 0;
    virtual void end_hug(state_t& battle, actor_node_t& chain, std::uint32_t held) const = 0;
    // Chains the swap of `serial` with the bogey `bogey` at `centre` over
    // `seconds`, a wait of `seconds`, then the release of `hold`.
    virtual void swap_with_bogey(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                                 std::uint32_t bogey, horizontal_t<float> centre,
                                 const std::shared_ptr<std::int32_t>& hold,
                                 double seconds) const = 0;
    // Chains the swap of `serial` alone at `centre` over `seconds`: coming
    // in (`reveal`, after `hold` is released) or going.
    virtual void swap_one(state_t& battle, actor_node_t& chain, std::uint32_t serial, bool reveal,
                          horizontal_t<float> centre, const std::shared_ptr<std::int32_t>& hold,
                          double seconds) const = 0;
    // Chains the player's HP gauge (`hp` of `max_hp`, no jump).
    virtual void hp_gauge(state_t& battle, actor_node_t& chain, double hp, double max_hp) const = 0;
    // Chains the TP gauge of `serial` (`tp` of `max_tp`, no restart).
    virtual void tp_gauge(state_t& battle, actor_node_t& chain, std::int32_t tp,
                          std::int32_t max_tp, std::uint32_t serial) const = 0;

    // ---- The party's figures and its conditions.

    // The renewed passive groups of `unit` (state_t::renew_unit_groups):
    // with `reverted` its actor takes its record's model again, with
    // `conditions` its conditions and auras are shown anew.
    virtual void renew_groups(state_t& battle, actor_node_t& chain, unit::unit_t& unit,
                              bool reverted, bool conditions) const = 0;
    // Queues the MP gauge (`mp` of `max_mp`, no jump) on the main
    // container.
    virtual void mp_gauge(state_t& battle, std::int32_t mp, std::int32_t max_mp) const = 0;
    // The HUD's player figures: the cockpit of `player` (when given) with
    // the floor's flags and, after a raised MP, the gauge animating up;
    // then present_dp_gauge. Null without a facade.
    virtual actor_node_t present_player(state_t& battle, unit::player_unit_t* player) const = 0;
    // The DP gauge and the gauges' refresh behind `chain` (or in the main
    // container); `chain` itself without a facade or with the gauge off.
    virtual actor_node_t present_dp_gauge(state_t& battle, const actor_node_t& chain) const = 0;
    // An enemy changed on arrival: its actor takes model `model` with
    // `marker`, its footer shows `name`.
    virtual void present_transformation(state_t& battle, const actor_node_t& chain,
                                        std::uint32_t serial, std::int32_t model,
                                        std::int32_t marker,
                                        const basic_string_t<char16_t>& name) const = 0;
};

// The installed port; null, logged once, when none is installed
// (battle/rules/party_service/battle_rules_party_service_install.cpp).
const party_presentation_port_t* party_presentation();

}  // namespace tavrin::battle
