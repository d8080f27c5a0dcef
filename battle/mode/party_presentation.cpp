// What the party's services show, made on the battle system over their
// state through its presentation facade: the player's exchange, the
// renewed conditions, the gauges and the cockpit.

#include "battle/mode/party_presentation.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/driver/driver.h"
#include "base/math/math_helpers.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/values.h"
#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Turns the party's events into nodes queued on the battle's presentation facade. The methods that
// take a chain by reference append behind it and move it to the new node, so consecutive calls
// with one chain variable keep their order. present_player and present_dp_gauge start in the
// facade's main container when they have no chain yet, and return the tail they reached. The
// facade is looked up from the battle on each call, and without one nothing is queued. A caller
// with no chain of its own starts from fresh_chain, because nodes pushed onto a null chain are
// dropped.
constexpr std::int32_t settled_unset_model = 0x21FFFFFF;

Interface::unit_t unit_of(std::uint32_t serial) {
    return static_cast<Interface::unit_t>(serial);
}

Interface::floor_point_t point_of(horizontal_t<float> centre) {
    return {centre.x, centre.y};
}

// Pushes `node` behind `chain`, or starts a chain in the facade's main
// container.
actor_node_t chain_on(Interface::interface_t& facade, const actor_node_t& chain,
                      const actor_node_t& node) {
    // A null node leaves the tail where it was, so the caller can go on chaining from the same
    // place; the result is null when both are null.
    if (node == nullptr) {
        return chain;
    }
    return chain != nullptr ? chain->push(node) : facade.container()->push(node);
}

// Chains `node` behind `chain`, which then names it; nothing onto a null
// chain.
void push(actor_node_t& chain, const actor_node_t& node) {
    if (chain != nullptr && node != nullptr) {
        // Storing the pushed node back through the reference is what makes the next call queue
        // behind this one instead of behind the same earlier node.
        chain = chain->push(node);
    }
}

class party_presentation_t final : public party_presentation_port_t {
public:
    bool is_screen_idle(const state_t& battle) const override {
        const system_t* system = battle.mode();
        // A battle without a system answers false, so it counts as busy and not as idle.
        return system != nullptr && system->is_screen_idle();
    }

    actor_node_t fresh_chain(state_t& battle) const override {
        Interface::interface_t* facade = facade_of(battle);
        // The zero-length wait is only an anchor: the other methods need a non-null node to append
        // to, and this one adds no delay. Without a facade the result is null.
        return facade != nullptr ? facade->container()->push(facade->wait_time(0.0)) : nullptr;
    }
    void erase_actor_on(state_t& battle, const actor_node_t& on,
                        std::uint32_t serial) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade != nullptr && on != nullptr) {
            // The erasure's node is not handed back, so whatever the caller chains next goes
            // behind `on` and not behind the erasure. Use erase_actor where later steps must
            // follow it.
            on->push(facade->erase_actor(unit_of(serial)));
        }
    }
    void erase_actor(state_t& battle, actor_node_t& chain, std::uint32_t serial) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            push(chain, facade->erase_actor(unit_of(serial)));
        }
    }
    void wait_time(state_t& battle, actor_node_t& chain, double seconds) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            push(chain, facade->wait_time(seconds));
        }
    }
    void call(state_t& battle, actor_node_t& chain, std::function<void()> perform) const override {
        Interface::interface_t* facade = facade_of(battle);
        // An empty function is left out here, since calling an empty std::function throws.
        if (facade != nullptr && perform) {
            push(chain, facade->call(std::move(perform)));
        }
    }

    std::shared_ptr<std::int32_t> hold_new_player(state_t& battle, actor_node_t& chain,
                                                  std::uint32_t serial) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return nullptr;
        }
        // One counter is shared by the watch in the main container, the hide node on the caller's
        // chain and the caller itself, who can pass it on to swap_with_bogey or swap_one to end
        // the exchange. A null result means there was no facade and nothing was queued.
        auto hold = std::make_shared<std::int32_t>(1);
        facade->container()->push(facade->wait_watch(hold));
        // The chain must not be null: the watch above goes to the main container in any case,
        // while this hide node would be dropped.
        push(chain,
             facade->hide_actor(unit_of(serial), hold, Interface::fade_timing_t::at_once(true),
                                Interface::fade_timing_t::at_once(true), -1, 0.0));
        return hold;
    }
    void set_player_actor(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                          std::int32_t record_id) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            // Two identities are in play: the actor is chosen by the unit's serial, the drawer by
            // the record id. The caller has to pass both for the same player.
            push(chain, facade->set_player_actor(unit_of(serial)));
            push(chain, facade->set_player_drawer(record_id));
        }
    }
    void voice(state_t& battle, actor_node_t& chain, std::int32_t record_id) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            push(chain, facade->show_result(record_id, 1, {}));
        }
    }
    void hold_hug(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                  std::uint32_t held) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            // Hug callbacks come from free functions that work on the facade's state, not from
            // facade methods, but they take their place on the chain like any other node.
            push(chain, Interface::construct_hold_hug_callback(facade->state(), unit_of(serial),
                                                               unit_of(held)));
        }
    }
    void end_hug(state_t& battle, actor_node_t& chain, std::uint32_t held) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            push(chain, Interface::make_end_hug_callback(facade->state(), unit_of(held)));
        }
    }
    void swap_with_bogey(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                         std::uint32_t bogey, horizontal_t<float> centre,
                         const std::shared_ptr<std::int32_t>& hold, double seconds) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return;
        }
        // The hold is not given to the swap itself. A wait of the same length follows, and the
        // callback carrying the hold comes after it: with 0.5 seconds, the swap gets 0.5, the wait
        // lasts 0.5, and then the callback has its turn. swap_one passes its hold straight to the
        // facade instead.
        push(chain, facade->swap(unit_of(serial), unit_of(bogey), point_of(centre), {}, seconds));
        push(chain, facade->wait_time(seconds));
        push(chain, facade->callback(std::shared_ptr<void>(hold)));
    }
    void swap_one(state_t& battle, actor_node_t& chain, std::uint32_t serial, bool reveal,
                  horizontal_t<float> centre, const std::shared_ptr<std::int32_t>& hold,
                  double seconds) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            push(chain, facade->swap_one(unit_of(serial), reveal, point_of(centre), hold, seconds));
        }
    }
    void hp_gauge(state_t& battle, actor_node_t& chain, double hp, double max_hp) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            push(chain, facade->set_pc_hp(hp, max_hp, false));
        }
    }
    void tp_gauge(state_t& battle, actor_node_t& chain, std::int32_t tp, std::int32_t max_tp,
                  std::uint32_t serial) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            push(chain, facade->set_tp(tp, max_tp, unit_of(serial), false));
        }
    }

    // The two flags are independent, so a call can queue the model change, the conditions, both in
    // that order, or nothing. The unit's values are read during this call, so changes made to the
    // unit afterwards need another call.
    void renew_groups(state_t& battle, actor_node_t& chain, unit::unit_t& unit, bool reverted,
                      bool conditions) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return;
        }
        const Interface::unit_t serial = unit_of(unit.serial);
        // 3.
        if (reverted && unit.record != nullptr) {
            // The constant marks a record with no appearance of its own, which then falls back on
            // the record's id. An id of 500 with the marker gives model 500; an appearance of 700
            // gives 700 whatever the id.
            const std::int32_t model = unit.record->appearance_id() == settled_unset_model
                                           ? unit.record->id()
                                           : unit.record->appearance_id();
            push(chain, Interface::make_modify_actor_callback(facade->state(), serial,
                                                              {model, 1.0f, 1.0f, 0}));
        }
        // 4.
        if (conditions) {
            std::vector<Interface::aura_t> auras;
            for (const unit::kind95_value_t& v : unit.kind95_values(nullptr)) {
                auras.push_back({v.value, v.m1, v.m2});
            }
            // The node is queued even when the aura list is empty, so a unit that has none left is
            // still renewed.
            push(chain,
                 facade->set_conditions(serial, unit.kind32_values_sorted(), std::move(auras)));
        }
    }
    void mp_gauge(state_t& battle, std::int32_t mp, std::int32_t max_mp) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            // This gauge goes to the main container because the method takes no chain, so unlike
            // hp_gauge and tp_gauge it is not ordered behind a chain the caller is building.
            facade->container()->push(facade->set_mp_gauge(mp, max_mp, false));
        }
    }

    // Without a player or game link the cockpit steps are skipped, but the DP step still runs and
    // may start a chain itself. The result is the tail for the caller to continue from, or null
    // when nothing was queued.
    actor_node_t present_player(state_t& battle, unit::player_unit_t* player) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return nullptr;
        }
        actor_node_t chain;
        game_link_t* game = battle.game();
        if (player != nullptr && game != nullptr) {
            // 1.
            Interface::cockpit_figures_t figures;
            figures.level = player->current_level();
            figures.hp = player->hp();
            figures.max_hp = player->max_hp();
            figures.mp = unit::get_player_mp(battle);
            figures.max_mp = unit::get_player_max_mp(battle);
            figures.fullness = unit::get_player_hunger(battle);
            figures.max_fullness = unit::get_player_max_hunger(battle);
            // 2. The gauge then animates from one less to the real MP.
            const bool raised = battle.mp_raised;
            // The flag is cleared as soon as it is read, so one raise is animated once; a second
            // call without a new raise shows the real MP directly.
            battle.mp_raised = false;
            if (raised) {
                // With 40 MP the cockpit is set up showing 39. After the 0.25 second wait below,
                // the gauge is set to the 40 read again from the battle, and the sound follows.
                figures.mp -= 1;
            }
            // 3.
            const std::int32_t entry =
                battle.floor_state != nullptr ? battle.floor_state->entry_word : 0;
            const Interface::unit_t serial = unit_of(player->serial);
            // This first node must exist, because the steps below push onto `chain` directly
            // without a null test. Only the low 16 bits of the entry word reach the cockpit:
            // 0x00020005 gives 5.
            chain = chain_on(
                *facade, chain,
                facade->setup_cockpit(serial, player->record_id(), figures, entry & 0xFFFF));
            // 4, 5.
            chain = chain->push(facade->show_floor_flags(battle.floor_settings.combined()));
            chain = chain->push(facade->show_dungeon_flag(game->dungeon().flag_a));
            // 6.
            if (raised) {
                chain = chain->push(facade->wait_time(0.25));
                chain = chain->push(facade->set_mp_gauge(unit::get_player_mp(battle),
                                                         unit::get_player_max_mp(battle), false));
                chain = chain->push(facade->refresh_cockpit());
                chain = chain->push(facade->se(u"sc299", 1.0f));
            }
        }
        // 7.
        return present_dp_gauge(battle, chain);
    }

    actor_node_t present_dp_gauge(state_t& battle, const actor_node_t& chain) const override {
        Interface::interface_t* facade = facade_of(battle);
        // 1.
        if (facade == nullptr || (battle.globals != nullptr && battle.globals->kept.dp_gauge_off)) {
            // The incoming chain is returned untouched, so the caller's tail stays valid when the
            // gauge is switched off. Missing globals do not count as switched off.
            return chain;
        }
        actor_node_t at = chain;
        game_link_t* game = battle.game();
        // 2.
        const std::shared_ptr<unit::player_unit_t> player = battle.get_player();
        if (player != nullptr && game != nullptr) {
            // A null `at` is accepted and starts a new chain in the main container, which lets
            // this method be used without present_player before it.
            at = chain_on(
                *facade, at,
                facade->set_dp(SaturatingTruncate(static_cast<double>(game->status().dp)), true));
        }
        // 3. With valets the gauges are refreshed in every case.
        const bool valets = game != nullptr && !game->valet_ids().empty();
        // With valets but no player, the refresh is the only node queued; with neither, the chain
        // goes back as it came.
        if (player != nullptr || valets) {
            at = chain_on(*facade, at, facade->refresh_gauges());
        }
        return at;
    }

    void present_transformation(state_t& battle, const actor_node_t& chain, std::uint32_t serial,
                                std::int32_t model, std::int32_t marker,
                                const basic_string_t<char16_t>& name) const override {
        Interface::interface_t* facade = facade_of(battle);
        // A null chain means nothing is shown here; there is no fallback to the main container.
        // The caller's chain is also not advanced, so its later nodes do not queue behind the
        // footer.
        if (facade == nullptr || chain == nullptr) {
            return;
        }
        chain
            ->push(Interface::make_modify_actor_callback(facade->state(), unit_of(serial),
                                                         {model, 1.0f, 1.0f, marker}))
            ->push(facade->set_footer(unit_of(serial), name));
    }

private:
    static Interface::interface_t* facade_of(const state_t& battle) {
        // Both the system and its view may be absent. Nothing is cached, since the one port object
        // serves whichever battle is passed in.
        system_t* system = battle.mode();
        return system != nullptr ? system->interface_view : nullptr;
    }
};

}  // namespace

party_presentation_port_t& mode_party_presentation() {
    // The object is built on the first call and has no data members, so sharing it between battles
    // carries nothing over from one to the next.
    static party_presentation_t port;
    return port;
}

}  // namespace tavrin::battle
