/*
 * Puts a recorder into each listed battle hook that has no filler yet, so that a battle can run
 * headless with those calls traced. fill_empty_slots walks the slots in a fixed order and hands
 * each to record_slot, which leaves a filled slot alone. The calls share one string that collects
 * the names of the slots taken, and the caller gets it back. Real fillers have to be set before
 * this runs, since a recorder makes its slot count as filled from then on.
 */
#include "battle/headless/slot_recorders.h"

#include <type_traits>

#include "battle/hooks.h"

namespace tavrin::battle::headless {

namespace {

// The signature is deduced from the slot, so one template serves slots with different arguments
// and results. R must be value-initialisable unless it is void.
template <class R, class... Args>
void record_slot(HookSlot<R(Args...)>& slot,
                 const std::function<void(const std::string& line)>& trace, std::string& filled) {
    if (slot) {
        return;
    }
    const std::string name = slot.Name();
    // The separator goes in front of a name only when one is already there: slots named a and b
    // give "a b", with no space at either end.
    filled += (filled.empty() ? "" : " ") + name;
    // The name and the trace function are captured by value because the recorder stays in the slot
    // after this call's references are gone. The arguments are unnamed, as the recorder ignores
    // them.
    slot.Set([name, trace](Args...) -> R {
        if (trace) {
            trace("slot " + name);
        }
        // The answer is the value-initialised result: false for a bool, 0 for a number, null for a
        // pointer. A void slot drops this branch at compile time.
        if constexpr (!std::is_void_v<R>) {
            return R{};
        }
    });
}

}  // namespace

// An empty trace is allowed: the slots are filled all the same and answer silently. A second call
// on the same set returns an empty string, as no listed slot is empty any more.
std::string fill_empty_slots(battle_hooks_t& hooks,
                             const std::function<void(const std::string& line)>& trace) {
    std::string filled;
    record_slot(hooks.screen_is_idle, trace, filled);
    record_slot(hooks.screen_has_prepared_use, trace, filled);
    record_slot(hooks.backup_resources, trace, filled);
    record_slot(hooks.emit_hide_order, trace, filled);
    record_slot(hooks.emit_show_order, trace, filled);
    record_slot(hooks.emit_hide_suborder, trace, filled);
    record_slot(hooks.emit_show_suborder, trace, filled);
    record_slot(hooks.register_player_controller, trace, filled);
    record_slot(hooks.load_stage, trace, filled);
    record_slot(hooks.save_follow_up, trace, filled);
    record_slot(hooks.make_main, trace, filled);
    record_slot(hooks.floor_start, trace, filled);
    record_slot(hooks.hide_operation_guide, trace, filled);
    record_slot(hooks.perceive_in_room, trace, filled);
    record_slot(hooks.perceive_in_sight, trace, filled);
    record_slot(hooks.has_presence_1014, trace, filled);
    record_slot(hooks.perform_action, trace, filled);
    record_slot(hooks.may_move, trace, filled);
    record_slot(hooks.camp_running, trace, filled);
    record_slot(hooks.active_player_listeners, trace, filled);
    record_slot(hooks.report_effect_orders, trace, filled);
    record_slot(hooks.apply_condition, trace, filled);
    record_slot(hooks.emit_orders, trace, filled);
    record_slot(hooks.unit_actor_init, trace, filled);
    record_slot(hooks.sight_update_orders, trace, filled);
    record_slot(hooks.partner_position_update, trace, filled);
    record_slot(hooks.valet_release, trace, filled);
    record_slot(hooks.enemy_release, trace, filled);
    record_slot(hooks.try_passive_skills, trace, filled);
    record_slot(hooks.passive_group_24000007_orders, trace, filled);
    record_slot(hooks.passive_group_24000007_suborders, trace, filled);
    record_slot(hooks.query_listeners_use, trace, filled);
    record_slot(hooks.query_listeners_dp, trace, filled);
    record_slot(hooks.process_reservations, trace, filled);
    record_slot(hooks.counter_condition, trace, filled);
    record_slot(hooks.reward_id, trace, filled);
    record_slot(hooks.reward_roll, trace, filled);
    record_slot(hooks.reward_count, trace, filled);
    record_slot(hooks.dp_orders, trace, filled);
    record_slot(hooks.dp_suborder, trace, filled);
    record_slot(hooks.levelup_orders, trace, filled);
    record_slot(hooks.levelup_suborder, trace, filled);
    record_slot(hooks.condition_handover_orders, trace, filled);
    record_slot(hooks.condition_handover_suborders, trace, filled);
    record_slot(hooks.push_show_dark, trace, filled);
    record_slot(hooks.push_show_dark_so, trace, filled);
    record_slot(hooks.sweep_enemies_orders, trace, filled);
    record_slot(hooks.broadcast_to_units, trace, filled);
    record_slot(hooks.think, trace, filled);
    record_slot(hooks.upkeep, trace, filled);
    record_slot(hooks.slowed_hp_changes, trace, filled);
    record_slot(hooks.player_turn_end, trace, filled);
    record_slot(hooks.view_scope, trace, filled);
    record_slot(hooks.report_moves, trace, filled);
    record_slot(hooks.refresh_conditions, trace, filled);
    record_slot(hooks.reservation_timers, trace, filled);
    record_slot(hooks.companion_command, trace, filled);
    record_slot(hooks.emit_relocation, trace, filled);
    record_slot(hooks.pick_up, trace, filled);
    record_slot(hooks.prepare_item_use, trace, filled);
    return filled;
}

}  // namespace tavrin::battle::headless
