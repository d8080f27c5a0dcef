#include "battle/rules/logic/action/relocate/battle_rules_logic_action_relocate_install.h"

#include <memory>
#include <vector>

#include "battle/rules/logic/action/relocate/arrivals.h"
#include "battle/rules/logic/action/relocate/departures.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"

namespace tavrin::battle::logic {

namespace {

std::weak_ptr<unit::unit_t> relocate_handle(unit::unit_t* unit) {
    return unit != nullptr ? unit->shared_unit() : nullptr;
}

// The pending companion command of the dungeon record, taken out (the
// record marked changed) and carried out with no source actor: its orders
// are unkeyed. The command is gone afterwards whether a companion came or
// not.
std::shared_ptr<unit::unit_t> relocate_companion_command(state_t& system,
                                                         act::order_list_t& orders) {
    game_link_t* game = system.game();
    if (game == nullptr || game->dungeon().companion_command == nullptr) {
        return nullptr;
    }
    const std::unique_ptr<data::companion_command_record_t> pending =
        std::move(game->dungeon_for_change().companion_command);
    companion_command_t command;
    command.cell = {pending->x, pending->y};
    command.level = &pending->level;
    command.replaced_id = pending->replaced_id;
    command.call_id = pending->call_id;
    return emit_companion_command(system, orders, command, nullptr);
}

}  // namespace

void install_relocation_hooks(battle_hooks_t& hooks) {
    hooks.emit_relocation.Set([](const data::reserve_t<3>& reservation, act::order_list_t& orders,
                                 state_t& system, unit::unit_t* second, unit::unit_t* viewer) {
        emit_relocation(reservation, orders, system, second, relocate_handle(viewer));
    });
    hooks.emit_del_unit_actors.Set([](const data::reserve_t<2>& reservation,
                                      act::order_list_t& orders, state_t& system,
                                      unit::unit_t* viewer) {
        emit_del_unit_actors(reservation, orders, system, relocate_handle(viewer));
    });
    // The dispatcher's releases: the released unit keys its own departure.
    hooks.valet_release.Set(
        [](unit::valet_unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer) {
            return valet_departure_orders(orders, unit, unit, viewer);
        });
    hooks.enemy_release.Set(
        [](unit::enemy_unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer) {
            return enemy_release_orders(orders, unit, unit, viewer);
        });
    hooks.companion_command.Set(relocate_companion_command);
    // The DP decay's departures at the player's turn end: the viewer (the
    // player whose turn ends) keys them; without one each unit keys its own.
    hooks.remove_valets_orders.Set([](act::order_list_t& orders,
                                      const std::vector<std::shared_ptr<unit::unit_t>>& units,
                                      unit::unit_t* viewer) {
        for (const std::shared_ptr<unit::unit_t>& leaving : units) {
            if (leaving != nullptr) {
                remove_valets_orders(orders, viewer != nullptr ? *viewer : *leaving, {leaving},
                                     viewer);
            }
        }
    });
}

}  // namespace tavrin::battle::logic
