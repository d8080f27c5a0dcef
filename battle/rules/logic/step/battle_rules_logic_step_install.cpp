/*
 * Binds the turn driver's hook slots to the step routines, as entries that capture nothing and
 * work only on what each call hands them. A view-scope request is sent to one of three routines,
 * depending on its redo flag and on whether it carries an act or an order list. The other entries
 * adapt argument order and types, or choose between the act form and the order form of the same
 * refresh.
 */
#include "battle/rules/logic/step/battle_rules_logic_step_install.h"

#include <cstdint>

#include "battle/rules/logic/step/moved_units.h"
#include "battle/rules/logic/step/scoped_step.h"
#include "battle/rules/logic/step/step_core.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

void install_step_hooks(battle_hooks_t& hooks) {
    hooks.view_scope.Set([](state_t&, unit::player_unit_t& player,
                            const view_scope_request_t& request) {
        // The sight comes from the request, not from the player's own sight().
        const unit::sight_t sight{request.sight_radius, request.unlimited};
        if (request.redo) {
            // The group step after reinforcements: always as orders.
            if (request.orders != nullptr) {
                run_scoped_step_group(*request.orders, player, request.cell, sight, request.keyed,
                                      request.force, request.viewers, request.blindness_mode);
            }
        } else if (request.act != nullptr) {
            // The act wins when a request carries both an act and an order list, and a request
            // with neither runs nothing. The viewers and the blindness mode reach only the group
            // step above.
            run_scoped_step_act(*request.act, player, request.cell, sight, request.keyed,
                                request.force);
        } else if (request.orders != nullptr) {
            run_scoped_step(*request.orders, player, request.cell, sight, request.keyed,
                            request.force);
        }
    });
    // The hook passes the old cell before the new one, while refresh_player_step takes the new one
    // first, so the two are swapped here. Any non-zero mode counts as true.
    hooks.sight_update_orders.Set(
        [](unit::player_unit_t& player, act::order_list_t& orders, std::int32_t from,
           std::int32_t to, std::int32_t mode,
           bool flag) { refresh_player_step(orders, player, to, from, mode != 0, flag); });
    hooks.partner_position_update.Set(
        [](unit::npc_unit_t& partner, act::order_list_t& orders, std::int32_t cell, bool flag) {
            refresh_npc_step(orders, partner, cell, flag);
        });
    // The perception refresh of the units an act moved; `flag` asks for
    // the player's scope refresh when only computer-controlled units
    // moved.
    hooks.report_moves.Set([](state_t&, act::action_t* act, act::order_list_t& orders,
                              const moved_units_t& moved, bool flag) {
        // Starts clear for each report and is dropped on return. It only carries the walk's
        // finding on to the player's scoped step within the one call.
        bool force = false;
        return act != nullptr ? refresh_moved_units_into_action(*act, moved, force, flag)
                              : refresh_moved_units(orders, moved, force, flag);
    });
    hooks.player_placed.Set(&refresh_player_placement);
}

}  // namespace tavrin::battle::logic
