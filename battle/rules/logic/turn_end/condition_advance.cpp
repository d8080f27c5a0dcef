/*
 * Counts a unit's timed state down by one turn and turns the outcome into presentation orders.
 * advance_turn_timers grants the standing conditions, then runs the advance, which changes the
 * condition table and, for the player, also the floor modifiers and the trap list. What ended is
 * noted in a result object, and the orders are built from it only afterwards. The result therefore
 * carries the kinds and flags from before the change, which can no longer be read from the state
 * by then. Last, conditions the player shared and lost are erased from the companions as well.
 */
#include "battle/rules/logic/turn_end/condition_advance.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/turn_end/turn_end_keying.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/common/saturate.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/tables.h"

namespace tavrin::battle::logic {

namespace {

namespace bu = tavrin::battle::unit;

constexpr std::int32_t advance_standing_kind = 135;
constexpr std::int32_t advance_elapsed_variable = 32;
constexpr std::int32_t advance_detection_key = 293;
constexpr std::int32_t advance_removed_object_key = 24;

// Every passive row of the unit (own table, held groups, common group)
// with its count: an own row adds its count, a held group's row and a
// common row 1 each.
data::passive_counts_t all_passive_rows_of(bu::unit_t& unit) {
    data::passive_counts_t rows;
    if (const data::passive_table_ptr own = unit.own_passives()) {
        for (const auto& [kind, entry] : *own) {
            if (entry.first.row != nullptr) {
                // One row may come from several sources and the counts add up: an own count of 2
                // and one held group with the same row give 3.
                rows[entry.first.row] += entry.second;
            }
        }
    }
    if (const data::condition_table_t* groups = unit.passive_groups()) {
        for (const data::condition_entry_t& entry : *groups) {
            if (entry.passive != nullptr) {
                rows[entry.passive] += 1;
            }
        }
    }
    if (const bu::common_passive_ptr common = unit.common_passives()) {
        for (const auto& [kind, row] : *common) {
            if (row != nullptr) {
                rows[row] += 1;
            }
        }
    }
    return rows;
}

bool table_holds_group(const data::condition_table_t& table, std::int32_t group) {
    for (const data::condition_entry_t& entry : table) {
        if (entry.id == group) {
            return true;
        }
    }
    return false;
}

std::vector<std::int32_t> current_groups_of(bu::unit_t& unit) {
    const data::condition_table_t* table = unit.passive_groups();
    // A unit without a table gives the same empty list as one without groups, so the report calls
    // need no null check.
    return table != nullptr ? data::sorted_unique_keys(*table) : std::vector<std::int32_t>{};
}

// The player's part of the advance: counters, variable 32, the per-turn
// marks, the alternation flag, the traps and the floor modifiers.
void advance_player_timers(bu::player_unit_t& player, bu::advance_conditions_result_ex& result) {
    result.flags_before = 0;
    state_t* system = player.system;
    if (system == nullptr) {
        return;
    }
    floor_settings_t& settings = system->floor_settings;
    // Read once, before anything ends the stop: player_turn_end calls end_stopped_world only after
    // this advance. The last stopped turn therefore still raises turn_tw and still leaves the
    // traps' lifetimes alone.
    const bool stopped = settings.world_stop != nullptr;
    // The elapsed-turn counters wrap as 32-bit counters.
    ++system->state().turn_ex;
    if (stopped) {
        ++system->state().turn_tw;
    }
    if (game_link_t* game = system->game()) {
        // Index 32 exists only when the game holds at least 33 values; with fewer the old value
        // counts as 0 and 1 is passed on.
        const std::int32_t now = game->int_value_count() > advance_elapsed_variable
                                     ? game->int_value(advance_elapsed_variable)
                                     : 0;
        game->set_int_value(advance_elapsed_variable,
                            data::saturate_to_int32(std::int64_t{now} + 1));
        // Read first: the records are taken for writing (their saved forms
        // dropped) only when there is something to clear.
        if (data::per_turn_pending(game->dungeon(), game->dungeon2())) {
            data::clear_per_turn(game->dungeon_for_change(), game->dungeon2_for_change());
        }
    }
    if (pc_t* pc = pc_of(player)) {
        // Flips on each advance while the kind-27 state is non-zero (false, true, false) and falls
        // back to false as soon as that state is 0.
        pc->mode_flag = player.kind27_state() != 0 && !pc->mode_flag;
    }
    if (!stopped && system->lowers != nullptr) {
        lower_list_t& list = *system->lowers;
        // The walk works on a copy: expired traps leave the list as it goes.
        const std::vector<lower_list_t::entry_t> entries = list.entries();
        bool erased = false;
        for (const lower_list_t::entry_t& entry : entries) {
            auto* trap = dynamic_cast<bu::ltrap_t*>(entry.object.get());
            // Only the exact value 0x7FFFFFFF passes this test, so permanent traps are skipped and
            // 0x7FFFFFFE still counts down. Entries that are no traps, or hold no object, fail the
            // cast and are skipped too.
            if (trap == nullptr || trap->rem > permanent_trap_turns - 1) {
                continue;
            }
            // Saves may hold any value: the decrement saturates in 64 bits.
            trap->rem = data::saturate_to_int32(std::int64_t{trap->rem} - 1);
            // A trap at 2 goes to 1 and gets a footer; one at 1 goes to 0 and expires. A loaded
            // value of 0 or less also expires here.
            if (trap->rem > 0) {
                result.counting_traps.push_back(entry.object);
                continue;
            }
            result.traps_expired = true;
            // The result shares ownership, so the trap outlives its removal from the list;
            // push_removed_objects still needs its serial and its name tag.
            result.expired_traps.push_back(entry.object);
            list.erase_by_serial(trap->serial);
            erased = true;
        }
        if (erased) {
            // Advances the list's change counter once, skipping 0.
            list.touch();
        }
    }
    std::vector<floor_modifier_t>& modifiers = settings.modifiers;
    bool removed = false;
    for (floor_modifier_t& modifier : modifiers) {
        // The id serves as the turns left. A modifier at 2 goes through 1 and 0 and is removed on
        // the third advance, when it reaches -1.
        modifier.id = data::saturate_to_int32(std::int64_t{modifier.id} - 1);
    }
    for (auto it = modifiers.begin(); it != modifiers.end();) {
        if (it->id >= 0) {
            ++it;
            continue;
        }
        // The flags are gathered at the first expired modifier, while the vector still holds them
        // all. Done after the erase, the flags of the modifier that ended would be missing and its
        // end could not be reported.
        if (!removed) {
            removed = true;
            result.modifiers_expired = true;
            for (const floor_modifier_t& each : modifiers) {
                result.flags_before |= each.flags;
            }
        }
        it = modifiers.erase(it);
    }
    if (removed) {
        settings.recompute_flags();
    }
}

// The same union as flags_before, taken over the modifiers that are left, so that
// push_detection_change can compare the two words bit by bit.
std::uint32_t modifier_flags_of(const floor_settings_t& settings) {
    std::uint32_t flags = 0;
    for (const floor_modifier_t& modifier : settings.modifiers) {
        flags |= modifier.flags;
    }
    return flags;
}

void grant_standing_conditions(bu::unit_t& unit) {
    if (!unit.has_passive(advance_standing_kind)) {
        return;
    }
    // Parameter 0 of each row names the group to hold. The table is fetched anew for every row,
    // because a grant for an earlier row may have changed it; a group already held is not granted
    // again. An id without a conditioninf record is passed over.
    for (const auto& [row, count] : unit.passives_of(advance_standing_kind)) {
        if (row == nullptr) {
            continue;
        }
        const std::int32_t group = row->parameter(0);
        const data::condition_table_t* table = unit.passive_groups();
        if (table != nullptr && table_holds_group(*table, group)) {
            continue;
        }
        const info::conditioninf_t* record = info::find_conditioninf(group);
        if (record == nullptr) {
            continue;
        }
        // A standing condition has no granter.
        grant_condition(nullptr, unit, *record, 0, unset_turns, -1);
    }
}

void spread_shared_expiry(bu::unit_t& unit, const std::vector<std::int32_t>& expired,
                          act::order_list_t& orders, bu::unit_t* const& viewer) {
    // Only the player's expiries spread. The check on the empty list also avoids copying the whole
    // unit map on turns where nothing shared ran out.
    if ((unit.side.ally & bu::side_t::ally_player) == 0 || expired.empty() ||
        unit.system == nullptr) {
        return;
    }
    // Copied: a report may change the unit map.
    const state_t::unit_map_t units = unit.system->units;
    for (const auto& [serial, companion] : units) {
        if (companion == nullptr || (companion->side.ally & bu::side_t::ally_valet) == 0) {
            continue;
        }
        data::condition_table_t* table = companion->passive_groups();
        if (table == nullptr) {
            continue;
        }
        for (const std::int32_t id : expired) {
            // Each id is erased and reported by itself, with the kinds from just before that
            // removal. A companion that loses two conditions gets two reports, and one whose table
            // did not change gets none.
            const data::advance_conditions_result_t removed =
                data::erase_conditions_by_id(*table, id);
            if (!removed.changed) {
                continue;
            }
            act::report_effect_orders(orders, *companion, removed.kinds_before,
                                      current_groups_of(*companion), {}, viewer, 0, 0);
            push_actor_condition(orders, *companion, viewer);
        }
    }
}

}  // namespace

void advance_condition_table(bu::unit_t& unit, bu::advance_conditions_result_t& result) {
    data::condition_table_t* table = unit.passive_groups();
    // An empty table skips only the count-down; the alternation word below moves on either way.
    if (table != nullptr && table->size() != 0) {
        const bool pause = table_holds_group(*table, pausing_group);
        const bool halve = (unit.side.ally & bu::side_t::ally_valet) != 0;
        const data::passive_counts_t rows = all_passive_rows_of(unit);
        const bool shares = (unit.side.ally & bu::side_t::ally_player) != 0;
        // A null list tells the count-down not to collect shared expiries, which is the case for
        // every unit without the player bit. The rows are gathered before the call, so they
        // reflect the groups held at the start of the advance.
        const data::advance_conditions_result_t counted = data::advance_conditions(
            *table, rows, halve, pause, shares ? &result.shared_expired : nullptr);
        if (counted.changed) {
            result.changed = true;
            result.kinds_before = counted.kinds_before;
        }
        // Several entries can carry one id, but spread_shared_expiry should handle it once.
        // std::unique drops only equal neighbours, hence the sort first: 7, 3, 7 becomes 3, 7.
        std::sort(result.shared_expired.begin(), result.shared_expired.end());
        result.shared_expired.erase(
            std::unique(result.shared_expired.begin(), result.shared_expired.end()),
            result.shared_expired.end());
    }
    if (log_t* state = log_of(unit)) {
        const std::int32_t k = unit.kind28_state();
        // With k = 3 the word runs 0, 3, 0, 3. If k changes while the word is set, the word still
        // goes to 0 first and takes the new k one advance later.
        state->reason = k == 0 ? 0 : (state->reason != 0 ? 0 : k);
    }
}

std::unique_ptr<bu::advance_conditions_result_t> advance_conditions(bu::unit_t& unit) {
    if (dynamic_cast<bu::bogey_unit_t*>(&unit) != nullptr) {
        return nullptr;
    }
    if (auto* player = dynamic_cast<bu::player_unit_t*>(&unit)) {
        auto result = std::make_unique<bu::advance_conditions_result_ex>();
        // The table counts down before the timers, so the kind-27 and kind-28 states are read
        // after this turn's expiries.
        advance_condition_table(*player, *result);
        advance_player_timers(*player, *result);
        return result;
    }
    auto result = std::make_unique<bu::advance_conditions_result_t>();
    advance_condition_table(unit, *result);
    return result;
}

void advance_turn_timers(bu::unit_t& unit, act::order_list_t& orders, bu::unit_t* const& viewer,
                         bool skip) {
    // Comes before the skip test, so a unit held by the stopped world still gets its standing
    // conditions although nothing counts down.
    grant_standing_conditions(unit);
    if (skip) {
        return;
    }
    const std::unique_ptr<bu::advance_conditions_result_t> result = advance_conditions(unit);
    // Null comes back for a bogey unit, which gets no orders beyond this point.
    if (result == nullptr) {
        return;
    }
    if (result->changed) {
        act::report_effect_orders(orders, unit, result->kinds_before, current_groups_of(unit), {},
                                  viewer, 0, 1);
        push_actor_condition(orders, unit, viewer);
    }
    // Only the player's advance returns the extended type, so this cast also serves as the test
    // for the player.
    if (const auto* ex = dynamic_cast<const bu::advance_conditions_result_ex*>(result.get())) {
        // The marker update follows any expired modifier, even when another one still supplies the
        // same flags.
        if (ex->modifiers_expired && unit.system != nullptr) {
            push_detection_change(orders, unit, ex->flags_before,
                                  modifier_flags_of(unit.system->floor_settings), viewer);
        }
        if (ex->traps_expired) {
            push_removed_objects(orders, unit, ex->expired_traps, viewer);
        }
        for (const std::shared_ptr<bu::lower_t>& trap : ex->counting_traps) {
            if (trap == nullptr) {
                continue;
            }
            auto footer =
                std::make_shared<act::footer_t>(0, 0, static_cast<gameid::UNIT_ID>(trap->serial));
            footer->footer = trap->detail_name();
            append_turn_end_order(orders, std::move(footer), unit, viewer);
        }
    }
    // Runs after the player's own report, so the companions' orders follow it in the list. An
    // empty list returns at once.
    spread_shared_expiry(unit, result->shared_expired, orders, viewer);
}

void push_detection_change(act::order_list_t& orders, bu::unit_t& unit, std::uint32_t flags_before,
                           std::uint32_t flags_now, bu::unit_t* const& viewer) {
    // Keeps the bits that were set and no longer are: 0110 before and 0100 now give 0010. A bit
    // still supplied by a remaining modifier does not count as ended.
    const std::uint32_t ended = flags_before & ~flags_now;
    state_t* system = unit.system;
    if (ended != 0 && system != nullptr) {
        std::u16string names;
        if (system->hooks() != nullptr && system->hooks()->detected_kinds_text) {
            names = system->hooks()->detected_kinds_text(*system, ended);
        }
        bttext::message_t message(bttext::plain_text(advance_detection_key, 0));
        message.set_str(basic_string_t<char16_t>(std::u16string_view(names)));
        append_turn_end_line(orders, unit, viewer, basic_string_t<char16_t>(message.str()));
    }
    // The marker is sent even when no bit ended. Its mode comes from the floor's combined flags,
    // not from `flags_now`, and keeps its initial value when the unit has no system.
    auto marker = std::make_shared<act::upd_marker_t>(0, 0);
    marker->set_mode = true;
    if (system != nullptr) {
        marker->mode = static_cast<std::int32_t>(system->floor_settings.combined());
        if (game_link_t* game = system->game()) {
            marker->refresh_all = data::marker_display(game->dungeon());
        }
    }
    append_turn_end_order(orders, std::move(marker), unit, viewer);
}

void push_removed_objects(act::order_list_t& orders, bu::unit_t& user,
                          const std::vector<std::shared_ptr<bu::lower_t>>& objects,
                          bu::unit_t* const& viewer) {
    for (const std::shared_ptr<bu::lower_t>& object : objects) {
        if (object == nullptr) {
            continue;
        }
        auto removal = std::make_shared<act::del_unit_actor_t>(
            0, 0, static_cast<gameid::UNIT_ID>(object->serial), 0.0);
        // The orders carry the serial of `user`; the removed object appears only as the removal's
        // target and in the text. Each removal stands directly before its own line.
        append_turn_end_order(orders, std::move(removal), user, viewer);
        bttext::message_t message(bttext::plain_text(advance_removed_object_key, 0));
        replace_object_tag(message, *object);
        append_turn_end_line(orders, user, viewer, basic_string_t<char16_t>(message.str()));
    }
}

}  // namespace tavrin::battle::logic
