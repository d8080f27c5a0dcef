/*
 * Removes conditions from units in two forms that never both act for one row: compute handles a
 * target handed in by the act, while global_after_compute walks the battle's units, and both
 * finish in remove. remove lists the unit's groups before and after the erase and reports the
 * difference, so the first list must be taken before the table changes. holds_refreshable is the
 * shared test for something to remove, used by the walk and by the planner's rating.
 */
#include "battle/rules/logic/action/conditions/refresh.h"

#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/condition_acts.h"
#include "battle/rules/logic/action/conditions/condition_rules.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/conditions.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// A unit without a record counts as touchable here, because the null test makes the result false.
bool refresh_untouchable(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0;
}

bool refresh_targeted(const info::skillinf_t& row) {
    return row.i32_at(36) == 0 && row.i32_at(40) == 0;
}

}  // namespace

bool holds_refreshable(const unit::unit_t& unit, const info::skillinf_t& row) {
    const std::int32_t id = row.i32_at(32);
    // every_condition is a marker and not a group id, so it has to be separated out before the id
    // lookup.
    if (id != every_condition) {
        return unit.has_group(id);
    }
    const data::condition_table_t* groups = unit.passive_groups();
    if (groups == nullptr) {
        return false;
    }
    for (const data::condition_entry_t& entry : *groups) {
        // Entries without a passive row cannot be judged and are passed over; one purgeable group
        // is enough to stop the search.
        if (entry.passive != nullptr && entry.passive->purged_with_conditions()) {
            return true;
        }
    }
    return false;
}

refresh_t::~refresh_t() = default;

bool refresh_t::field_form() const {
    return !refresh_targeted(*row);
}

bool refresh_t::compute(act::subject_t& subject, target_t& target) {
    if (field_form()) {
        return false;
    }
    if (subject.hit() < 2 || target.unit == nullptr || target.unit->raw_hp() < 1.0 ||
        refresh_untouchable(*target.unit)) {
        return false;
    }
    remove(target, false);
    // True means that the guard passed, not that something was erased: remove may have found
    // nothing to change.
    return true;
}

void refresh_t::remove(target_t& target, bool flush) {
    unit::unit_t* unit = target.unit;
    data::condition_table_t* table = unit != nullptr ? unit->granted_passives() : nullptr;
    if (table == nullptr || act == nullptr) {
        return;
    }
    // 1.
    const group_list_t before = group_list_of(*unit);
    const std::int32_t id = row->i32_at(32);
    const bool erased = id == every_condition ? data::erase_flagged_conditions(*table).changed
                                              : data::erase_conditions_by_id(*table, id).changed;
    // An unchanged table ends the work here, so neither a report nor a display refresh comes from
    // a removal that did nothing.
    if (!erased) {
        return;
    }
    // 2.
    report_target_effect_suborders(*act, target, before, group_list_of(*unit), {}, 0);
    if (flush) {
        flush_condition_display(*act, target);
    }
}

void refresh_t::global_after_compute(target_list_t& targets, std::int32_t) {
    if (!field_form() || system == nullptr || user == nullptr || user->unit == nullptr) {
        return;
    }
    const bool own_side = row->i32_at(36) != 0;
    const bool other_side = row->i32_at(40) != 0;
    // With both side words set the side test is skipped. With word 36 = 1 and word 40 = 0, pick is
    // true and just the units with same == true go on.
    const bool pick = !(own_side && other_side);
    const bool user_friendly = user->unit->side.ally != 0;
    // A copy of the handles: a removal may end a unit's part in the map.
    std::vector<std::shared_ptr<unit::unit_t>> units;
    for (const auto& [serial, unit] : system->units) {
        (void)serial;
        units.push_back(unit);
    }
    for (const std::shared_ptr<unit::unit_t>& unit : units) {
        // Testing for something to remove before the target lookup keeps units with nothing to
        // lose from getting a target record.
        if (unit == nullptr || unit->raw_hp() < 1.0 || refresh_untouchable(*unit) ||
            !holds_refreshable(*unit, *row)) {
            continue;
        }
        // 1.
        if (pick) {
            const bool same = (unit->side.ally != 0) == user_friendly;
            if (!((same && own_side) || (!same && other_side))) {
                continue;
            }
        }
        // 2.
        target_t* record = nullptr;
        for (const std::unique_ptr<target_t>& t : targets) {
            if (t != nullptr && t->unit != nullptr && t->unit->serial == unit->serial) {
                record = t.get();
                break;
            }
        }
        if (record == nullptr) {
            targets.push_back(std::make_unique<target_t>(unit));
            record = targets.back().get();
        }
        // 3.
        remove(*record, true);
    }
}

std::int32_t refresh_usefulness(unit::unit_t&, unit::unit_t& target, const info::skillinf_t& row,
                                std::int32_t) {
    // A field-form row rates 2 whatever the target holds.
    return refresh_targeted(row) && !refresh_untouchable(target) && holds_refreshable(target, row)
               ? 0
               : 2;
}

}  // namespace tavrin::battle::logic
