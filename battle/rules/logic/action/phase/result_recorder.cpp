/*
 * Writes an act's result codes and deaths to its subjects, and removes passive groups from the
 * targets an act has collected. The collector is used in order: it is built with the user, takes
 * each target context, then strips. It keeps plain pointers, so the contexts and the act must
 * outlive it.
 */
#include "battle/rules/logic/action/phase/result_recorder.h"

#include <algorithm>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/unit_tables/condition_table.h"

namespace tavrin::battle::logic {

bool result_recorder_t::record_result(act::action_t& act, act::subject_t* record,
                                      unit::unit_t& user, unit::unit_t* target, bool marker,
                                      const std::vector<std::int32_t>& results) {
    (void)user;
    (void)marker;
    // Without a subject the codes are dropped and only the act's user result is set: an outcome of
    // 2 or more gives 2, anything lower 1.
    if (record == nullptr) {
        act.user_result_state = act.outcome() >= 2 ? 2 : 1;
        return false;
    }
    record->result_codes.insert(record->result_codes.end(), results.begin(), results.end());
    // A state already above 0 is kept, and the died flag is then not set here either.
    if (target != nullptr && !target->is_alive() && record->state <= 0) {
        record->state = 1;
        record->died = true;
    }
    return false;
}

passive160_collector_t::passive160_collector_t(act::action_t& act, target_t& user) : act_(act) {
    taken_.push_back(&user);
}

// The user sits at index 0 from construction, so taking it again adds nothing and it stays out of
// the stripping.
void passive160_collector_t::take(target_t& context) {
    if (std::find(taken_.begin(), taken_.end(), &context) == taken_.end()) {
        taken_.push_back(&context);
    }
}

void passive160_collector_t::strip_groups_kind160(const target_class_test_t& test) {
    if (taken_.empty() || taken_.front()->unit == nullptr) {
        return;
    }
    unit::unit_t& user = *taken_.front()->unit;
    std::set<std::int32_t> groups;
    // The test built here gathers the group ids into the set during the passive walk; the call's
    // own answer is not used.
    user.any_passive(160, make_class_exclusions(act_.skill, test, groups));
    if (groups.empty()) {
        return;
    }
    for (std::size_t i = 1; i < taken_.size(); ++i) {
        target_t& context = *taken_[i];
        if (context.unit == nullptr) {
            continue;
        }
        unit::unit_t& unit = *context.unit;
        data::condition_table_t* table = unit.granted_passives();
        if (table == nullptr) {
            continue;
        }
        // Taken before the erasing, since the report below needs the lists from both before and
        // after.
        const group_list_t before = group_list_of(unit);
        bool removed = false;
        for (auto it = table->begin(); it != table->end();) {
            if (groups.contains(it->id)) {
                it = table->erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        if (!removed) {
            continue;
        }
        unit.clear_caches();
        context.conditions_changed = 1;
        context.refresh_byte = 1;
        act::report_effect_suborders(act_, unit, before, group_list_of(unit), {}, 0, -4);
    }
}

}  // namespace tavrin::battle::logic
