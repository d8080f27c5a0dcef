// The bogey: the player's double, made once per battle.

#include <memory>

#include "battle/presentation/interface/interface.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "core/driver.h"
#include "tlib/info_tables.h"

namespace tavrin::battle {

namespace {

// The option record as the facade's fade timing: the flag byte first, the
// selector byte as the mode.
Interface::fade_timing_t option_timing(hide_option_t option) {
    Interface::fade_timing_t timing = Interface::fade_timing_t::at_once(option.flag != 0);
    timing.payload[0] = option.flag;
    timing.mode = option.selector;
    return timing;
}

// The second option of the bogey's hide, by the caller's selector.
hide_option_t second_option(hide_option_t option) {
    switch (option.selector) {
        case 0:
            return {static_cast<std::uint8_t>(option.flag == 0 ? 1 : 0), 0};
        case 1:
            return option;
        default:
            return {0, 0};
    }
}

}  // namespace

bogey_spawn_t system_t::spawn_bogey(std::int32_t id, hide_option_t option,
                                    const actor_node_t& watched, std::int32_t mode) {
    // 1.
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    const info::unitinf_t* record = info::find_unitinf(id);
    if (bogey != nullptr || player == nullptr || record == nullptr) {
        return {};
    }
    // 2. It stands with the player.
    unit::init_record_t made;
    unit::make_init_record(made, this, *serial_counter, record, {player->x, player->y}, player->dir,
                           {}, state().seeds, nullptr);
    std::shared_ptr<unit::bogey_unit_t> double_unit = make_bogey_unit(made);
    if (double_unit == nullptr) {
        return {};
    }
    bogey_spawn_t out;
    out.bogey = double_unit;
    Interface::interface_t* facade = interface_view;
    if (facade != nullptr) {
        // 3.
        out.container = facade->container();
        out.node = out.container->push(make_unit_actor(*double_unit, mode));
        actor_node_t chain = out.node;
        // 4.
        if (watched != nullptr) {
            chain = chain->push(facade->wait_watch(watched));
        }
        // 5. Both actors free.
        chain = chain->push(facade->wait_watch(
            facade->find_actors_node(static_cast<Interface::unit_t>(player->serial),
                                     static_cast<Interface::unit_t>(double_unit->serial))));
        // 6.
        if (mode != 1) {
            out.token = std::make_shared<std::int32_t>(0);
            chain->push(facade->hide_actor(static_cast<Interface::unit_t>(double_unit->serial),
                                           out.token, option_timing({1, 0}),
                                           option_timing(second_option(option)), -1, 0.0));
        }
    }
    // 7.
    bogey = double_unit;
    return out;
}

}  // namespace tavrin::battle
