/*
 * Moves transferable condition rows from a target to the acting unit and tells the act what
 * changed. One test, has_transferable, serves both the planner's worth and the hit decision, so
 * the two agree on which targets are useful. The compute step lets through living, hit targets,
 * lists both units' groups, runs the transfer and lists them again. Lines and reports come from
 * comparing these lists, so the first pair must be taken before the transfer and the second after
 * it. Groups that got a line are put in both exclusion sets to keep them out of the closing
 * reports.
 */
#include "battle/rules/logic/action/item_changes/oust.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/condition_acts.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/condition_table.h"
#include "gamedata/unit_tables/conditions.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t oust_untouchable_group = 0x24000019;
constexpr std::int32_t oust_key_enemy = 141;
constexpr std::int32_t oust_key_friendly = 142;

bool oust_untouchable(const unit::unit_t& unit) {
    const bool object_like = unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0;
    // The group protects only units with a foe side; a unit whose foe value is 0 can lose its rows
    // even while holding it.
    return object_like || (unit.side.foe != 0 && unit.has_group(oust_untouchable_group));
}

// Rows whose record has bit 2 of byte 50 stay with the giver when the
// receiver is a companion.
bool oust_keeps_flagged(const unit::unit_t& receiver) {
    return (receiver.side.ally & unit::side_t::ally_valet) != 0;
}

bool oust_transferable(const data::condition_entry_t& entry, bool keep_flagged) {
    // A row without a condition record cannot be transferred, and this test must come first
    // because the others read the record.
    return entry.condition != nullptr && entry.condition->is_transferable() &&
           !(keep_flagged && entry.condition->held_back_from_transfer());
}

}  // namespace

bool has_transferable(const unit::unit_t& receiver, const unit::unit_t& giver) {
    if (oust_untouchable(giver)) {
        return false;
    }
    const data::condition_table_t* groups = giver.passive_groups();
    if (groups == nullptr) {
        return false;
    }
    const bool keep_flagged = oust_keeps_flagged(receiver);
    // One suitable row is enough, so the search stops at the first.
    return std::any_of(groups->begin(), groups->end(),
                       [keep_flagged](const data::condition_entry_t& entry) {
                           return oust_transferable(entry, keep_flagged);
                       });
}

// The user is the receiver and the target the giver, as in the hit test; the skill row and the
// value play no part.
std::int32_t oust_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t&,
                        std::int32_t) {
    return has_transferable(user, target) ? 0 : 2;
}

oust_t::~oust_t() = default;

bool oust_t::is_hit(target_t& target) {
    const unit::unit_t* acting = user != nullptr ? user->unit : nullptr;
    // Tested before the memo is read, so a unit stored as a hit still answers false once it has no
    // transferable row left.
    if (acting == nullptr || target.unit == nullptr || !has_transferable(*acting, *target.unit)) {
        return false;
    }
    const auto found = hit_memo.find(target.unit);
    if (found != hit_memo.end()) {
        return found->second == 0;
    }
    // No chance is drawn: a target that passes the test above is a hit on its first query.
    hit_memo[target.unit] = 0;
    return true;
}

bool oust_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* giver = target.unit;
    unit::unit_t* acting = user != nullptr ? user->unit : nullptr;
    // 1.
    if (giver == nullptr || acting == nullptr || giver->raw_hp() < 1.0) {
        return false;
    }
    // 2.
    if (subject.hit() < 2 || !is_hit(target)) {
        if (subject.hit() == 0) {
            subject.hit() = 1;
        }
        return false;
    }
    // 3.
    if (acting == giver) {
        return true;
    }
    // 4. The group lists before are those the transfer takes just before
    // its first move: nothing changes in between.
    data::condition_table_t* into = acting->granted_passives();
    data::condition_table_t* from = giver->granted_passives();
    // The act is checked before the transfer, so no rows move without a place to report them.
    if (into == nullptr || from == nullptr || act == nullptr) {
        return true;
    }
    const group_list_t acting_before = group_list_of(*acting);
    const group_list_t giver_before = group_list_of(*giver);
    // The receiver's companion rule is the same one has_transferable applied, so the transfer and
    // the hit test hold back the same rows.
    if (!data::transfer_conditions(*into, *from, oust_keeps_flagged(*acting)).changed) {
        return true;
    }
    // 5.
    const group_list_t acting_after = group_list_of(*acting);
    const group_list_t giver_after = group_list_of(*giver);
    excluded_groups_t acting_excluded;
    excluded_groups_t giver_excluded;
    const std::int32_t key = acting->side.ally != 0 ? oust_key_friendly : oust_key_enemy;
    // 6.
    for (const std::int32_t group : acting_after) {
        // The binary search needs the earlier list in ascending order. With {3, 8} before and {3,
        // 5, 8} after, only 5 goes on to a line.
        if (std::binary_search(acting_before.begin(), acting_before.end(), group)) {
            continue;
        }
        const bttext::text_t* name = bttext::find(1, group);
        // Skipped before the inserts, so a group without a name stays in the reports below.
        if (name == nullptr) {
            continue;
        }
        bttext::message_t message(bttext::plain_text(key, 0));
        replace_unit_tag(message, *giver);
        message.set_col(bttext::wide_text(name).view());
        acting_excluded.insert(group);
        giver_excluded.insert(group);
        act->add_show_log4(act::log_text_t(message.str()));
    }
    // 7.
    report_target_effect_suborders(*act, *user, acting_before, acting_after, acting_excluded, 0);
    report_target_effect_suborders(*act, target, giver_before, giver_after, giver_excluded, 0);
    // 8.
    return true;
}

}  // namespace tavrin::battle::logic
