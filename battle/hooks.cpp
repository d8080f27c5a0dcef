/*
 * Collects the names of the battle hooks that have no filler and writes them as a single log line.
 * Each hook is turned into a bool and passed with its name to a small local function, which
 * appends the name when the bool is false. The line is printed after the last hook has been asked,
 * so it shows the whole set at once. The hooks are only tested here, never called or changed.
 */
#include "battle/hooks.h"

#include <string>

#include "base/log.h"

namespace tavrin::battle {

// Keeps no record of earlier calls: calling it twice on the same incomplete set logs the line
// twice, so logging once per battle is up to the caller. It should run after the fillers are set,
// or it names hooks that are about to be filled.
void log_empty_hooks(const battle_hooks_t& hooks) {
    std::u16string names;
    // Captures the list by reference, so the calls below build one string. With only load_stage
    // and think empty the result is "load_stage, think", in the order of the calls.
    const auto note = [&names](bool filled, const char16_t* name) {
        if (!filled) {
            // The comma is written before a name and not after it, so the list never ends in a
            // separator.
            if (!names.empty()) {
                names += u", ";
            }
            names += name;
        }
    };
    // Each hook is written twice, as a member and as text, and the compiler does not compare the
    // two: a renamed hook needs both changed. A hook added to the set needs its own line here to
    // be reported, and one in fill_empty_slots to be recorded. The names are the bare member
    // names, without the "battle." prefix that the slots' own names carry.
    note(static_cast<bool>(hooks.screen_is_idle), u"screen_is_idle");
    note(static_cast<bool>(hooks.screen_has_prepared_use), u"screen_has_prepared_use");
    note(static_cast<bool>(hooks.backup_resources), u"backup_resources");
    note(static_cast<bool>(hooks.emit_hide_order), u"emit_hide_order");
    note(static_cast<bool>(hooks.emit_show_order), u"emit_show_order");
    note(static_cast<bool>(hooks.emit_hide_suborder), u"emit_hide_suborder");
    note(static_cast<bool>(hooks.emit_show_suborder), u"emit_show_suborder");
    note(static_cast<bool>(hooks.register_player_controller), u"register_player_controller");
    note(static_cast<bool>(hooks.load_stage), u"load_stage");
    note(static_cast<bool>(hooks.save_follow_up), u"save_follow_up");
    note(static_cast<bool>(hooks.make_main), u"make_main");
    note(static_cast<bool>(hooks.floor_start), u"floor_start");
    note(static_cast<bool>(hooks.hide_operation_guide), u"hide_operation_guide");
    note(static_cast<bool>(hooks.perceive_in_room), u"perceive_in_room");
    note(static_cast<bool>(hooks.perceive_in_sight), u"perceive_in_sight");
    note(static_cast<bool>(hooks.has_presence_1014), u"has_presence_1014");
    note(static_cast<bool>(hooks.perform_action), u"perform_action");
    note(static_cast<bool>(hooks.may_move), u"may_move");
    note(static_cast<bool>(hooks.camp_running), u"camp_running");
    note(static_cast<bool>(hooks.active_player_listeners), u"active_player_listeners");
    note(static_cast<bool>(hooks.report_effect_orders), u"report_effect_orders");
    note(static_cast<bool>(hooks.apply_condition), u"apply_condition");
    note(static_cast<bool>(hooks.emit_orders), u"emit_orders");
    note(static_cast<bool>(hooks.unit_actor_init), u"unit_actor_init");
    note(static_cast<bool>(hooks.sight_update_orders), u"sight_update_orders");
    note(static_cast<bool>(hooks.partner_position_update), u"partner_position_update");
    note(static_cast<bool>(hooks.valet_release), u"valet_release");
    note(static_cast<bool>(hooks.enemy_release), u"enemy_release");
    note(static_cast<bool>(hooks.try_passive_skills), u"try_passive_skills");
    note(static_cast<bool>(hooks.passive_group_24000007_orders), u"passive_group_24000007_orders");
    note(static_cast<bool>(hooks.passive_group_24000007_suborders),
         u"passive_group_24000007_suborders");
    note(static_cast<bool>(hooks.query_listeners_use), u"query_listeners_use");
    note(static_cast<bool>(hooks.query_listeners_dp), u"query_listeners_dp");
    note(static_cast<bool>(hooks.process_reservations), u"process_reservations");
    note(static_cast<bool>(hooks.counter_condition), u"counter_condition");
    note(static_cast<bool>(hooks.reward_id), u"reward_id");
    note(static_cast<bool>(hooks.reward_roll), u"reward_roll");
    note(static_cast<bool>(hooks.reward_count), u"reward_count");
    note(static_cast<bool>(hooks.dp_orders), u"dp_orders");
    note(static_cast<bool>(hooks.dp_suborder), u"dp_suborder");
    note(static_cast<bool>(hooks.levelup_orders), u"levelup_orders");
    note(static_cast<bool>(hooks.levelup_suborder), u"levelup_suborder");
    note(static_cast<bool>(hooks.condition_handover_orders), u"condition_handover_orders");
    note(static_cast<bool>(hooks.condition_handover_suborders), u"condition_handover_suborders");
    note(static_cast<bool>(hooks.push_show_dark), u"push_show_dark");
    note(static_cast<bool>(hooks.push_show_dark_so), u"push_show_dark_so");
    note(static_cast<bool>(hooks.sweep_enemies_orders), u"sweep_enemies_orders");
    note(static_cast<bool>(hooks.broadcast_to_units), u"broadcast_to_units");
    note(static_cast<bool>(hooks.think), u"think");
    note(static_cast<bool>(hooks.upkeep), u"upkeep");
    note(static_cast<bool>(hooks.slowed_hp_changes), u"slowed_hp_changes");
    note(static_cast<bool>(hooks.player_turn_end), u"player_turn_end");
    note(static_cast<bool>(hooks.view_scope), u"view_scope");
    note(static_cast<bool>(hooks.report_moves), u"report_moves");
    note(static_cast<bool>(hooks.refresh_conditions), u"refresh_conditions");
    note(static_cast<bool>(hooks.reservation_timers), u"reservation_timers");
    note(static_cast<bool>(hooks.companion_command), u"companion_command");
    note(static_cast<bool>(hooks.emit_relocation), u"emit_relocation");
    note(static_cast<bool>(hooks.pick_up), u"pick_up");
    note(static_cast<bool>(hooks.prepare_item_use), u"prepare_item_use");
    // A complete set leaves the string empty, and then the log stays silent.
    if (!names.empty()) {
        // The message goes through the UTF-16 log call because the names are gathered as char16_t
        // text; c_str() stays valid as the string is not touched again.
        LogPrintfW(u"battle: not built yet, answered plainly: %s", names.c_str());
    }
}

}  // namespace tavrin::battle
