/*
 * Gives one condition to one unit within an act and writes the outcome into that act.
 * give_condition changes the unit first, through grant_condition or, for the item-level group,
 * lower_item_levels. It then hands the group list from before the change to
 * report_condition_change, which compares it with the unit's groups now and adds the log line,
 * reaction code and effect suborders. Both reporting functions set the target's conditions_changed
 * mark and flush_condition_display clears it, so a flush belongs after the reports it covers.
 */
#include "battle/rules/logic/action/condition_acts.h"

#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t text_item_level_down = 85;
constexpr std::int32_t item_level_floor_cell = 10;
constexpr std::int32_t item_level_floor_default = 99;
constexpr std::int32_t equipment_kind = 7;
constexpr std::uint8_t b70_result_codes = 0x20;
constexpr std::uint8_t b51_marked = 0x10;
constexpr std::uint8_t b52_flagged = 0x02;
constexpr std::int32_t group_same_side_hold = 0x24000009;

// Snapshots and suborders name a unit by its serial, so this value is what matches a live unit to
// its entry in the act.
gameid::UNIT_ID receiver_id_of(const unit::unit_t& unit) {
    return static_cast<gameid::UNIT_ID>(unit.serial);
}

// 0 the player's character, 1 a companion, 2 anything else.
std::int32_t condition_side_class(const unit::unit_t& unit) {
    // The player bit is tested first: a unit with both bits set is class 0, not 1.
    if ((unit.side.ally & unit::side_t::ally_player) != 0) {
        return 0;
    }
    return (unit.side.ally & unit::side_t::ally_valet) != 0 ? 1 : 2;
}

// Step 1 of give_condition: every worn kind-7 item of the player's
// character above the level floor loses one level, with a line each.
bool lower_item_levels(act::action_t& act, unit::unit_t& unit) {
    if ((unit.side.ally & unit::side_t::ally_player) == 0 || unit.system == nullptr ||
        unit.system->game() == nullptr) {
        return false;
    }
    // The configured number is negated. With the default 99 the floor is -99: an item at -98 still
    // drops to -99, and one at -99 is skipped.
    const std::int32_t floor = -config::get_int(item_level_floor_cell, item_level_floor_default);
    // Items are matched by the id of the unit's origin record; a unit without one matches items of
    // owner 0.
    const std::int32_t owner = unit.origin_record != nullptr ? unit.origin_record->id() : 0;
    data::item_list_t& bag = unit.system->game()->bag_for_change();
    bool changed = false;
    for (data::item_t& entry : bag.entries) {
        if (entry.info == nullptr || entry.kind() != equipment_kind || !entry.is_unique() ||
            entry.owner != owner || entry.level <= floor) {
            continue;
        }
        // The text is built before the level is lowered, so it is made from the level the item
        // had.
        bttext::message_t message(bttext::plain_text(text_item_level_down, 0));
        message.set_item(entry);
        act.add_show_log4_moved(basic_string_t<char16_t>(message.text()));
        entry.level -= 1;
        // Drops what the unit has cached, so that nothing computed from the old level stays in
        // use.
        unit.clear_caches();
        changed = true;
    }
    return changed;
}

bool same_side_by_either_byte(std::uint32_t user_sides, const unit::unit_t& unit) {
    const bool user_friendly = (user_sides & 0xFFu) != 0;
    const bool user_hostile = ((user_sides >> 8) & 0xFFu) != 0;
    // Each byte is compared only as zero or non-zero, and one match is enough. For user sides
    // 0x0001, a unit with ally 0 and foe 1 matches in neither byte and gives false, while one with
    // both bytes 0 matches in the second and gives true.
    return (unit.side.ally == 0) == !user_friendly || (unit.side.foe == 0) == !user_hostile;
}

}  // namespace

action_t::give_result_t action_t::give_condition(act::unit_t& subject, target_t& receiver,
                                                 const info::conditioninf_t& record,
                                                 std::int32_t strength, std::int32_t turns,
                                                 std::int32_t bonus, bool announce,
                                                 const basic_string_t<char16_t>* line,
                                                 const basic_string_t<char16_t>* line_if_changed) {
    give_result_t result;
    unit::unit_t* r_unit = receiver.unit;
    // Without a unit or an act the default result goes back and nothing is changed or logged.
    if (r_unit == nullptr || act == nullptr) {
        return result;
    }
    const std::int32_t id = record.id();
    // 1.
    if (id == group_item_levels) {
        result.changed = lower_item_levels(*act, *r_unit);
    } else {
        // May be null when the action has no user; the hold in step 4 and the hug in step 6 test
        // for that before they use it.
        unit::unit_t* granting = user != nullptr ? user->unit : nullptr;
        // 2.
        const grant_result r = grant_condition(granting, *r_unit, record, strength, turns, bonus);
        result.changed = r.changed;
        // The old list has to come from the grant, because the unit already carries its new groups
        // here. Together the two flags tell a newly gained group from one that was already held.
        const bool held_before = holds_group(r.old_groups, id);
        const bool holds_now = r_unit->has_group(id);
        // 3.
        if (r.changed) {
            if (id == group_hug && user != nullptr) {
                user->hug_started = 1;
            }
            if ((record.u8_at(51) & b51_marked) != 0) {
                // Keeps the smallest marked id, with 0 for none yet: ids 7, 3 and 9 given in turn
                // leave 3, and the count grows by 3.
                if (receiver.first_marked == 0 || id < receiver.first_marked) {
                    receiver.first_marked = id;
                }
                receiver.marked_count += 1;
            }
            if ((record.u8_at(52) & b52_flagged) != 0) {
                receiver.flagged_condition = 1;
            }
        }
        // 4.
        if (dynamic_cast<unit::npc_unit_t*>(r_unit) != nullptr && !held_before && holds_now) {
            if (ai_t* ai = ai_of(*r_unit)) {
                if (id == group_fast) {
                    ai->pending_plan = 0;
                } else if (id == group_same_side_hold && granting != nullptr &&
                           condition_side_class(*granting) == condition_side_class(*r_unit)) {
                    ai->held = true;
                }
            }
        }
        // 5.
        if (line != nullptr && !line->empty()) {
            act->add_show_log4(*line);
        }
        if (r.changed && line_if_changed != nullptr && !line_if_changed->empty()) {
            act->add_show_log4(*line_if_changed);
        }
        // 6. A hug opened: the granting unit turns to its partner.
        if (r.facing != -1 && granting != nullptr) {
            granting->dir = r.facing;
            bool in_act = false;
            // The partner may not be a subject of this act. If it is, the relocation is worked out
            // through the act; if not, the user's snapshot just takes the giver's footprint as its
            // destination.
            for (const act::subject_t& s : act->subjects) {
                in_act = in_act || s.id == receiver_id_of(*r_unit);
            }
            if (in_act) {
                relocate_linked_unit_in_act(*r_unit);
            } else {
                act->user.to_cell = granting->footprint;
            }
            // facing_changed is raised only for a real difference, so a giver already facing its
            // partner causes no turn.
            if (act->user.direction != granting->dir) {
                act->user.direction = granting->dir;
                act->facing_changed = 1;
            }
            auto hug = std::make_unique<act::begin_hug_so>();
            hug->unit = receiver_id_of(*granting);
            hug->partner = receiver_id_of(*r_unit);
            hug->gentle = false;
            // Queued before step 7, so the hug stands ahead of any suborder the report adds.
            act->suborders.push_back(std::move(hug));
        }
        // 7.
        report_condition_change(*act, &subject, receiver, record, r.old_groups, announce);
    }
    // 8.
    if (result.changed) {
        // Covers both paths, the lowered item levels as well as a granted condition.
        receiver.condition_added = 1;
    }
    return result;
}

bool action_t::give_condition_plain(act::unit_t& subject, target_t& receiver,
                                    const info::conditioninf_t& record, std::int32_t turns,
                                    std::int32_t bonus, bool announce) {
    return give_condition(subject, receiver, record, 0, turns, bonus, announce, nullptr, nullptr)
        .done;
}

// Call this after the unit has changed, with old_groups taken before the change; in the other
// order no group would look new or ended.
void report_condition_change(act::action_t& act, act::unit_t* subject, target_t& receiver,
                             const info::conditioninf_t& record, const group_list_t& old_groups,
                             bool announce) {
    unit::unit_t* unit = receiver.unit;
    if (unit == nullptr) {
        return;
    }
    const std::int32_t id = record.id();
    // 1.
    const group_list_t now = group_list_of(*unit);
    const bool holds_now = holds_group(now, id);
    const bool held_before = holds_group(old_groups, id);
    // 2. Seven facings besides the own one: a draw equal to it means 7.
    if (id == group_sight && holds_now && !held_before && unit->system != nullptr &&
        unit->system->game() != nullptr) {
        data::dungeon_state_t& dungeon = unit->system->game()->dungeon_for_change();
        // A unit facing 3 that draws 3 gets 7, and the other six draws stand. A unit facing 7
        // cannot match a draw and gets 0 to 6. Either way the facing is new and each of the seven
        // is equally likely.
        std::int32_t facing = data::facing_stream(dungeon).uniform_int(0, 6);
        if (facing == unit->dir) {
            facing = 7;
        }
        unit->dir = facing;
        // The snapshot was taken before this roll, so the new facing is copied into it: a subject
        // keeps it as its direction afterwards, the act's user as its direction.
        if (auto* snapshot = dynamic_cast<act::subject_t*>(subject)) {
            snapshot->after_direction = facing;
        } else if (auto* user = dynamic_cast<act::user_t*>(subject)) {
            user->direction = facing;
        }
    }
    // 3.
    excluded_groups_t excluded;
    if (holds_now) {
        condition_line_t m = condition_line(*unit, record, announce, holds_now, held_before);
        // Without a line nothing is excluded, so the effect report below may still speak for this
        // condition and its cures.
        if (!m.line.empty()) {
            act.add_show_log4_moved(std::move(m.line));
            excluded.insert(id);
            for (const std::size_t at : {std::size_t{4}, std::size_t{8}, std::size_t{12}}) {
                if (const std::int32_t cured = record.i32_at(at); cured != 0) {
                    excluded.insert(cured);
                }
            }
        }
        auto* reacting = dynamic_cast<act::subject_t*>(subject);
        // reacting is null when the snapshot is the act's user, so no reaction is stored for the
        // user here. A flagged condition passes this test even with code 0.
        if ((m.code != 0 || m.flagged) && reacting != nullptr && reacting->record != nullptr &&
            (reacting->record->u8_at(70) & b70_result_codes) != 0) {
            std::int32_t v = m.code;
            if (m.flagged && receiver_id_of(*unit) != act.user.id &&
                same_side_by_either_byte(act.user.sides, *unit)) {
                v = same_side_flagged_code;
            }
            reacting->reactions.push_back(v);
        }
    }
    // 4.
    receiver.conditions_changed = 1;
    act::report_effect_suborders(act, *unit, old_groups, now, excluded, 0, 0);
}

void flush_condition_display(act::action_t& act, target_t& target) {
    target.conditions_changed = 0;
    if (target.unit != nullptr) {
        push_actor_condition_so(act, *target.unit, 0);
    }
}

void report_target_effect_suborders(act::action_t& act, target_t& target,
                                    const group_list_t& old_groups, const group_list_t& new_groups,
                                    const excluded_groups_t& excluded, CL_TIMING default_timing) {
    // The mark is set even for a target without a unit, unlike in report_condition_change, which
    // returns before setting it.
    target.conditions_changed = 1;
    if (target.unit != nullptr) {
        act::report_effect_suborders(act, *target.unit, old_groups, new_groups, excluded, 0,
                                     default_timing);
    }
}

}  // namespace tavrin::battle::logic
