/*
 * Plugs the turn-end routines into three slots of the battle's hook table, so the turn driver
 * reaches them through battle_hooks_t alone and each lambda only adapts the slot's arguments to
 * its routine.
 */
#include "battle/rules/logic/turn_end/battle_rules_logic_turn_end_install.h"

#include "battle/rules/logic/turn_end/turn_end_routines.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"

namespace tavrin::battle::logic {

void install_turn_end_hooks(battle_hooks_t& hooks) {
    hooks.upkeep.Set(
        [](unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer, bool full) {
            unit::unit_t* const& seen = viewer;
            // Any non-zero ally word takes the companion path; `full` is dropped for enemies,
            // whose upkeep has one form.
            if (unit.side.ally != 0) {
                companion_upkeep(unit, orders, seen, full);
            } else {
                enemy_upkeep(unit, orders, seen);
            }
        });
    hooks.slowed_hp_changes.Set(
        [](unit::unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer, bool skip) {
            unit::unit_t* const& seen = viewer;
            slowed_hp_changes(unit, orders, seen, skip);
        });
    hooks.player_turn_end.Set([](unit::player_unit_t& player, act::order_list_t& orders) {
        // A null viewer makes the turn-end keying use the player's own serial.
        unit::unit_t* const viewer = nullptr;
        player_turn_end(player, orders, viewer);
    });
}

}  // namespace tavrin::battle::logic
