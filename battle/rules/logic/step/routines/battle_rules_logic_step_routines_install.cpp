/*
 * Connects the hook slots for conditions, reservations, step triggers, stealth fades, visibility
 * and HP follow-ups to the routines that do the work. Where the signatures agree the routine is
 * bound directly; elsewhere a small lambda reorders arguments, drops unused ones or fills in an
 * empty one. The visibility broadcast is the exception: it does its own work here, walking the
 * state's roster and pruning it on the way.
 */
#include "battle/rules/logic/step/routines/battle_rules_logic_step_routines_install.h"

#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/defeat/hp_change.h"
#include "battle/rules/logic/step/routines/passive_triggers.h"
#include "battle/rules/logic/step/routines/stealth_decisions.h"
#include "battle/rules/logic/step/routines/stealth_orders.h"
#include "battle/rules/logic/step/routines/turn_step_routines.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

void install_step_routine_hooks(battle_hooks_t& hooks) {
    hooks.refresh_conditions.Set(&refresh_all_conditions);
    // The hook's bool has no bearing on the reservations and is dropped; the viewer is passed
    // through.
    hooks.reservation_timers.Set(
        [](state_t& system, act::order_list_t& orders, bool, unit::unit_t* viewer) {
            advance_reservations(system, orders, viewer);
        });
    // The two flags keep their order, but the order list moves from last place to first.
    hooks.danger_sense.Set(
        [](state_t&, unit::player_unit_t& player, bool a, bool b, act::order_list_t& orders) {
            offer_step_triggers(orders, player, a, b);
        });
    // The stealth fades; the emitters' context names no viewer yet.
    hooks.emit_hide_order.Set(
        [](unit::npc_unit_t& unit, act::order_list_t& orders, const act::emit_context_t*) {
            push_hide_orders(unit, orders, nullptr);
        });
    hooks.emit_show_order.Set(
        [](unit::npc_unit_t& unit, act::order_list_t& orders, bool animated,
           const act::emit_context_t*) { push_show_orders(unit, orders, animated, nullptr); });
    // The suborder forms are bound as they are, without an adapter like the ones the order forms
    // need above.
    hooks.emit_hide_suborder.Set(&push_hide_suborders);
    hooks.emit_show_suborder.Set(&push_show_suborders);
    hooks.decide_visibility.Set(&decide_npc_visibility);
    // The turn end's application of an HP change: the follow-ups take no
    // viewer of their own, the turn end's is handed on.
    hooks.follow_up_hp_change.Set(
        [](act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
           unit::unit_t* viewer) { follow_up_hp_change(orders, unit, record, {}, viewer); });
    // Takes the same arguments as the HP-change slot before it but runs the defeat follow-up,
    // again with the caller's viewer handed on.
    hooks.follow_up_defeat.Set(
        [](act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
           unit::unit_t* viewer) { follow_up_hp_change_defeat(orders, unit, record, {}, viewer); });
    // Inside an act the roster's units record their visibility change
    // as suborders of the act; expired entries are unlinked.
    hooks.broadcast_to_units.Set([](state_t& system, unit::unit_t&, act::action_t& act) {
        // A reference, not a copy, so that the erasing below shrinks the state's own list. The
        // unit argument is ignored, which means the unit that caused the broadcast is not left
        // out.
        auto& roster = system.visibility_roster;
        for (std::size_t i = 0; i < roster.size();) {
            const std::shared_ptr<unit::npc_unit_t> npc = roster[i].lock();
            if (npc == nullptr) {
                roster.erase(roster.begin() + static_cast<std::ptrdiff_t>(i));
                // The index stays put after an erase because the next entry has slid into this
                // place. With A, an expired entry and B, erasing index 1 puts B at 1, and
                // advancing would skip it.
                continue;
            }
            // The locked pointer keeps the unit alive during the call, and the loop reads the
            // roster's size afresh afterwards.
            npc->update_visibility_in_act(act);
            ++i;
        }
    });
}

}  // namespace tavrin::battle::logic
