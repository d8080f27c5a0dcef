// The actors of what the spawning rules bring onto the floor, made on the
// battle system over their state through its presentation facade.

#include "battle/mode/actor_making.h"

#include <cmath>
#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/motion_table.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"

namespace tavrin::battle {

namespace {

// Index of the motion whose length note_appear_time measures.
constexpr std::int32_t appear_motion = 7;

// The option record as the facade's fade timing: the flag byte first, the
// selector byte as the mode.
Interface::fade_timing_t option_timing(hide_option_t option) {
    Interface::fade_timing_t timing = Interface::fade_timing_t::at_once(option.flag != 0);
    // at_once sees only whether the flag is set; this puts the raw byte in its place, so a flag of
    // 5 arrives as 5 and not as a plain yes.
    timing.payload[0] = option.flag;
    timing.mode = option.selector;
    return timing;
}

// The second option of the bogey's hide, by the caller's selector.
hide_option_t second_option(hide_option_t option) {
    // Selector 0 turns the flag around: {0, 0} becomes {1, 0} and {5, 0} becomes {0, 0}. Selector
    // 1 passes the option through, and other selectors give {0, 0}.
    switch (option.selector) {
        case 0:
            return {static_cast<std::uint8_t>(option.flag == 0 ? 1 : 0), 0};
        case 1:
            return option;
        default:
            return {0, 0};
    }
}

// Holds no state, so one object serves every battle: each call finds the system through the state
// it is given. For a state without a system the attach methods return an empty link and the
// presenting methods do nothing.
class actor_making_t final : public actor_making_port_t {
public:
    actor_link_t attach_unit_actor(state_t& battle, unit::unit_t& unit,
                                   bool sequence) const override {
        system_t* system = battle.mode();
        return system != nullptr ? system->attach_unit_actor(unit, sequence) : actor_link_t{};
    }
    actor_link_t attach_lower_actor(state_t& battle, unit::lower_t& object,
                                    bool sequence) const override {
        system_t* system = battle.mode();
        return system != nullptr ? system->attach_lower_actor(object, sequence) : actor_link_t{};
    }
    actor_link_t attach_item_actor(state_t& battle, unit::litem_t& item,
                                   bool sequence) const override {
        system_t* system = battle.mode();
        return system != nullptr ? system->attach_item_actor(item, sequence) : actor_link_t{};
    }
    actor_link_t attach_party_actor(state_t& battle, unit::unit_t& unit) const override {
        system_t* system = battle.mode();
        return system != nullptr ? system->attach_party_actor(unit) : actor_link_t{};
    }

    void hide_and_hold(state_t& battle, actor_node_t& chain, std::uint32_t serial,
                       const std::shared_ptr<void>& hold, std::int32_t hide_option) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr || chain == nullptr || hold == nullptr) {
            return;
        }
        const auto unit = static_cast<Interface::unit_t>(serial);
        // The hide and the wait behind it share the same hold object, which ties the wait to this
        // hide. The chain moves past both, so whatever the caller pushes next comes after the
        // wait.
        chain = chain->push(Interface::make_hide_actor_callback(
            facade->state(), unit, hold, Interface::fade_timing_t::by_default(),
            Interface::fade_timing_t::by_default(), hide_option, 0.0));
        chain = chain->push(facade->unit_wait(unit, hold));
    }

    void preload(state_t& battle, std::int32_t id) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            facade->preload(id);
        }
    }

    // Raises spawn_time to the longest appear motion seen so far, which lets several units spawned
    // together share one time.
    void note_appear_time(state_t& battle, unit::unit_t& unit) const override {
        system_t* system = battle.mode();
        if (system == nullptr || system->interface_view == nullptr) {
            return;
        }
        const double seconds = system->interface_view->motion_time(
            static_cast<Interface::unit_t>(unit.serial), Interface::motion_of(appear_motion).name);
        // A NaN spawn_time means that nothing has been noted yet. It needs its own test, because a
        // comparison with NaN is false and the first time would never be stored. From NaN, the
        // times 0.8, 0.5 and 1.2 leave 0.8, 0.8 and 1.2; a time that is not finite is ignored.
        if (std::isfinite(seconds) &&
            (std::isnan(system->spawn_time) || system->spawn_time < seconds)) {
            system->spawn_time = seconds;
        }
    }

    void show_unit_actor(state_t& battle, unit::unit_t& unit,
                         const std::shared_ptr<void>& hold) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return;
        }
        // Goes onto the facade's sub_container, apart from the container that present_bogey uses,
        // and gives the caller no node to continue from.
        facade->sub_container()->push(Interface::make_show_actor_callback(
            facade->state(), static_cast<Interface::unit_t>(unit.serial), hold,
            Interface::fade_timing_t::by_default(), Interface::fade_timing_t::by_default(), -2));
    }

    // Makes the bogey's actor and lines up what follows it. The container and the node are handed
    // back in every mode, the token only when a hide is queued; without a facade `out` is left as
    // it came.
    void present_bogey(state_t& battle, unit::bogey_unit_t& bogey,
                       const unit::player_unit_t& player, hide_option_t option,
                       const actor_node_t& watched, std::int32_t mode,
                       bogey_spawn_t& out) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return;
        }
        // 3.
        out.container = facade->container();
        // The system can be used unchecked here, since facade_of gives a facade only when there is
        // a system.
        out.node = out.container->push(battle.mode()->make_unit_actor(bogey, mode));
        // A separate variable moves along the chain, so out.node stays on the node that makes the
        // actor.
        actor_node_t chain = out.node;
        // 4.
        if (watched != nullptr) {
            // Comes before the wait on the two actors, so the watched node is waited for first.
            chain = chain->push(facade->wait_watch(watched));
        }
        // 5. Both actors free.
        chain = chain->push(facade->wait_watch(
            facade->find_actors_node(static_cast<Interface::unit_t>(player.serial),
                                     static_cast<Interface::unit_t>(bogey.serial))));
        // 6.
        if (mode != 1) {
            // The caller gets the same token that the hide holds, so both sides refer to one
            // object.
            out.token = std::make_shared<std::int32_t>(0);
            // The first timing is fixed and only the second follows the caller's option: {0, 0}
            // arrives there as {1, 0}. Nothing is chained behind the hide, so the node that push
            // returns is not kept.
            chain->push(facade->hide_actor(static_cast<Interface::unit_t>(bogey.serial), out.token,
                                           option_timing({1, 0}),
                                           option_timing(second_option(option)), -1, 0.0));
        }
    }

    void present_valet(state_t& battle, unit::valet_unit_t& valet, std::int32_t record_id,
                       const actor_node_t& watched, actor_node_t& chain) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr || chain == nullptr) {
            return;
        }
        // With a watched node the valet is added only behind that wait; without one it goes
        // directly onto the caller's chain.
        if (watched != nullptr) {
            chain = chain->push(facade->wait_watch(watched));
        }
        // Takes the record id from the caller and the raw hp, where queue_unit_actor_updates
        // passes member_id and hp().
        chain = chain->push(facade->add_valet(
            static_cast<Interface::unit_t>(valet.serial), record_id, valet.level(), valet.raw_hp(),
            valet.max_hp(), {valet.chain_key.order, valet.chain_key.tail}));
    }

private:
    // Null covers both a state without a system and a system without a facade, so callers need a
    // single test.
    static Interface::interface_t* facade_of(state_t& battle) {
        system_t* system = battle.mode();
        return system != nullptr ? system->interface_view : nullptr;
    }
};

}  // namespace

actor_making_port_t& mode_actor_making() {
    // Made on the first call. The port is installed while another file's static objects are being
    // initialised, so a static at file level might not exist yet at that time.
    static actor_making_t port;
    return port;
}

}  // namespace tavrin::battle
