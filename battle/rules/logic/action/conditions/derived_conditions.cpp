/*
 * Gives, copies and displays conditions that follow from passives or from what happened earlier in
 * an act. The per-target steps of inflict_t, greed_t and copy_conditions_t first pass
 * derived_guard, while the global steps work on the user before the targets are computed, or on
 * the user and targets afterwards. inflict_t puts each passive row through condition_applies and
 * resolve_condition, whereas greed_t, bad_condition_t and hug_condition_t hand their records
 * straight to the giving functions. Results are passed on through fields of the target, such as
 * conditions_changed, first_marked and hug_started, so the order of the steps within an act
 * matters.
 */
#include "battle/rules/logic/action/conditions/derived_conditions.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/condition_acts.h"
#include "battle/rules/logic/action/conditions/condition_rules.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t derived_inflict_kind = 2;
constexpr std::int32_t derived_self_inflict_kind = 62;
constexpr std::int32_t derived_greed_kind = 78;
constexpr std::int32_t derived_bad_kind = 114;
constexpr std::int32_t derived_hug_kind = 120;
constexpr std::int32_t derived_text_one_marked = 217;
constexpr std::int32_t derived_text_marked = 218;

// Guard G of the per-target steps.
bool derived_guard(const action_t& action, act::subject_t& subject, const target_t& target) {
    // The subject needs a hit level of at least 2 and the unit at least 1 HP and no untouchable
    // bit; a use that has a source record is excluded too. action.use is read without a null test,
    // so it must be set before any step using this guard.
    return subject.hit() >= 2 && target.unit != nullptr && target.unit->raw_hp() >= 1.0 &&
           !(target.unit->record != nullptr && (target.unit->record->u8_at(70) & 0x02u) != 0) &&
           action.use->source_record == nullptr;
}

// The rows of `kind` with their counts, in the collection's order.
std::vector<std::pair<const info::passiveinf_t*, std::uint32_t>> derived_rows(
    const data::passive_counts_t& counts) {
    // The copy gives each loop its own list of pointers and counts, so giving a condition inside
    // the loop cannot disturb the walk when the unit's passives change.
    return {counts.begin(), counts.end()};
}

}  // namespace

// ---- inflict_t

inflict_t::~inflict_t() = default;

bool inflict_t::marks_outcome() const {
    return false;
}

// add_condition sees only these copied fields, not the row, so this must run before
// resolve_condition for each row; otherwise the previous row's chances would be used.
void inflict_t::copy_row(const info::passiveinf_t& row) {
    value = row.parameter(0);
    value2 = row.parameter(1);
    value3 = row.parameter(2);
    value4 = row.parameter(3);
    real0 = row.value_1();
    real1 = row.value_2();
    real2 = row.value_3();
}

// The chance comes from the row last copied, whatever record is asked about.
std::int32_t inflict_t::add_condition(target_t& target, const info::conditioninf_t&) {
    const double p =
        target.hostile_class == 0 ? real0 : (target.hostile_class == 1 ? real1 : real2);
    // A real of 100 or more answers certain, which makes resolve_condition skip the resistance. A
    // real from 1 up to just below 100 also succeeds without a draw, but as add_succeeded, so the
    // target's resistance is still tested.
    if (p >= 100.0) {
        return add_certain;
    }
    if (system != nullptr && system->game() != nullptr) {
        system->game()->dungeon_for_change();
    }
    return condition_chance(*this, target, p) ? add_succeeded : add_failed;
}

bool inflict_t::compute(act::subject_t& subject, target_t& target) {
    // 1.
    if (!derived_guard(*this, subject, target)) {
        return false;
    }
    // 2.
    data::passive_counts_t rows;
    const data::item_t* item = use->item.get();
    // When the action has a base row and uses an item of kind 6 or 7, the rows come from that
    // item's own table. Otherwise they come from the user's unit, and without a user the list
    // stays empty and nothing is given.
    if (base_row != nullptr && item != nullptr && item->info != nullptr &&
        (item->kind() == 6 || item->kind() == 7)) {
        rows = data::count_table_passives(static_cast<info::passive>(derived_inflict_kind),
                                          item->passive_table(0, true));
    } else if (user != nullptr && user->unit != nullptr) {
        rows = user->unit->passives_of(derived_inflict_kind);
    }
    // 3.
    bool succeeded = false;
    for (const auto& [row_ptr, count] : derived_rows(rows)) {
        if (row_ptr == nullptr) {
            continue;
        }
        copy_row(*row_ptr);
        const info::conditioninf_t* record = info::find_conditioninf(value);
        // This also turns away an id with no record, which the dereference of record below relies
        // on.
        if (!condition_applies(*this, target, record)) {
            continue;
        }
        // For a record whose word at 16 is set, any reflection result drops the row: the condition
        // goes neither to the target nor back to the user.
        if (record->i32_at(16) != 0 && reflect_test(target) != reflect_none) {
            continue;
        }
        // A row held several times gets one attempt per copy, each with fresh draws, until one is
        // given. With a real of 0.5, a count of 2 and no resistance, the chance of acceptance is 1
        // - 0.5 x 0.5 = 0.75.
        for (std::uint32_t attempt = 0; attempt < count; ++attempt) {
            // The condition is given only after it is accepted. An accepted condition that the
            // giving call turns down uses up the attempt, and the next copy tries again.
            if (resolve_condition(*this, target, *record, false) &&
                give_condition_plain(subject, target, *record, unset_turns, row_ptr->parameter(1),
                                     true)) {
                succeeded = true;
                break;
            }
        }
    }
    // 4.
    if (succeeded && row->i32_at(32) != 0) {
        // The mark depends on the effect row's word at 32; with 0 there, the conditions are given
        // but the target is not marked as changed.
        target.conditions_changed = 1;
    }
    // 5.
    return succeeded;
}

// The user takes the target's place here, so its own class picks the real and its own resistance
// applies. Refusals never stop the action, since the answer is true in every case.
bool inflict_t::global_before_compute(target_list_t&) {
    if (user == nullptr || user->unit == nullptr ||
        !user->unit->has_passive(derived_self_inflict_kind)) {
        return true;
    }
    // The count is ignored: a row held three times still gets a single attempt, unlike in compute.
    for (const auto& [row_ptr, count] :
         derived_rows(user->unit->passives_of(derived_self_inflict_kind))) {
        (void)count;
        if (row_ptr == nullptr) {
            continue;
        }
        const info::conditioninf_t* record = info::find_conditioninf(row_ptr->parameter(0));
        if (!condition_applies(*this, *user, record)) {
            continue;
        }
        copy_row(*row_ptr);
        if (resolve_condition(*this, *user, *record, false) &&
            give_condition_plain(act->user, *user, *record, unset_turns, 0, false)) {
            user->conditions_changed = 1;
        }
    }
    return true;
}

// ---- greed_t

greed_t::~greed_t() = default;

// Tries the effect row's conditions in random order and gives the first one the target takes.
// There is no condition_applies or resolve_condition step, so no acceptance chance or resistance
// is tested here.
bool greed_t::compute(act::subject_t& subject, target_t& target) {
    // 1.
    if (!derived_guard(*this, subject, target) || !target.unit->has_passive(derived_greed_kind)) {
        return false;
    }
    // 2.
    std::vector<const info::conditioninf_t*> records;
    // Zero ids and ids without a record are left out, so between none and three records take part
    // in the shuffle.
    for (const std::size_t at : {std::size_t{36}, std::size_t{40}, std::size_t{44}}) {
        const std::int32_t id = row->i32_at(at);
        if (id == 0) {
            continue;
        }
        if (const info::conditioninf_t* record = info::find_conditioninf(id)) {
            records.push_back(record);
        }
    }
    // 3.
    if (system != nullptr && system->game() != nullptr) {
        data::dungeon_state_t& dungeon = system->game()->dungeon_for_change();
        // The shuffle swaps each record from the second on with one drawn from the places up to
        // its own. Three records cost two draws from the duration stream, and one or none costs no
        // draw. Without a game the row's order is kept.
        for (std::size_t i = 1; i < records.size(); ++i) {
            const auto j = static_cast<std::size_t>(
                data::duration_stream(dungeon).uniform_int(0, static_cast<std::int32_t>(i)));
            if (i != j) {
                std::swap(records[i], records[j]);
            }
        }
    }
    // 4.
    for (const info::conditioninf_t* record : records) {
        // Stops at the first success, so at most one condition is given per target.
        if (give_condition_plain(subject, target, *record, row->i32_at(32), 0, true)) {
            target.conditions_changed = 1;
            return true;
        }
    }
    // 5.
    return false;
}

// ---- copy_conditions_t

copy_conditions_t::~copy_conditions_t() = default;

// Copies conditions from the user to the target and reports each one. The user itself is refused
// as a target. Past the guard the answer is true even when nothing was copied.
bool copy_conditions_t::compute(act::subject_t& subject, target_t& target) {
    // 1.
    if (!derived_guard(*this, subject, target) || user == nullptr || user->unit == nullptr ||
        target.unit == user->unit) {
        return false;
    }
    // 2.
    const bool same = (target.unit->side.ally == 0) == (user->unit->side.ally == 0);
    // 3.
    const group_list_t before = group_list_of(*target.unit);
    // The target's group list has to be taken before this call, because the reports below compare
    // against the state before the copy. Exactly one of the two flags is true, depending on
    // whether both units are on the same side.
    const unit::inherit_result_t copied =
        unit::inherit_passives(*target.unit, *user->unit, same, !same);
    // 4. One report per copied id.
    std::vector<std::int32_t> ids = copied.groups;
    // Only neighbouring repeats are dropped, so this counts on equal ids standing together: 5, 5,
    // 7 gives one report for 5 and one for 7.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const std::int32_t id : ids) {
        if (const info::conditioninf_t* record = info::find_conditioninf(id)) {
            report_condition_change(*act, &subject, target, *record, before, true);
        }
    }
    // 5.
    return true;
}

std::int32_t copy_conditions_usefulness(unit::unit_t& user, unit::unit_t& target,
                                        const info::skillinf_t&, std::int32_t) {
    // Sides are compared by whether ally is zero, so two units with different nonzero ally bits
    // still count as the same side.
    const bool same = (target.side.ally == 0) == (user.side.ally == 0);
    const std::uint8_t bit = same ? 0x20u : 0x40u;
    const data::condition_table_t* groups = user.passive_groups();
    if (groups == nullptr) {
        return 2;
    }
    for (const data::condition_entry_t& entry : *groups) {
        // One condition is enough to make the action useful: its record must carry the bit for
        // this side relation and the target must not hold the group yet. Entries without a passive
        // or a condition record are passed over.
        if (entry.passive != nullptr && entry.condition != nullptr &&
            (entry.condition->u8_at(51) & bit) != 0 && !target.has_group(entry.id)) {
            return 0;
        }
    }
    return 2;
}

// ---- bad_condition_t

bad_condition_t::~bad_condition_t() = default;

void bad_condition_t::give_bad_conditions(target_t& target) {
    // Needs a mark left on the target earlier in the act; its first marked id also names the
    // line's text below.
    if (target.first_marked == 0 || target.unit == nullptr ||
        !target.unit->has_passive(derived_bad_kind)) {
        return;
    }
    // 1.
    act::subject_t& s = subject_for(*target.unit);
    // 2.
    bttext::message_t message(bttext::plain_text(
        target.marked_count <= 1 ? derived_text_one_marked : derived_text_marked, 0));
    replace_unit_tag(message, *target.unit);
    const bttext::text_t* name = bttext::find(1, target.first_marked);
    message.set_str(name != nullptr ? name->wide() : basic_string_t<char16_t>());
    // The text is taken only after both replacements are in the message. A name that is not found
    // leaves an empty string in its place.
    basic_string_t<char16_t> line(message.text());
    // 3. The line goes with the first change only.
    bool changed = false;
    for (const auto& [row_ptr, count] : derived_rows(target.unit->passives_of(derived_bad_kind))) {
        (void)count;
        const info::conditioninf_t* record =
            row_ptr != nullptr ? info::find_conditioninf(row_ptr->parameter(0)) : nullptr;
        if (record == nullptr) {
            continue;
        }
        // The line is offered with every attempt until one changes something, then withheld, so
        // several rows cannot repeat it.
        const give_result_t given =
            give_condition(s, target, *record, row_ptr->parameter(1), unset_turns, 0, true, nullptr,
                           changed ? nullptr : &line);
        changed = changed || given.changed;
    }
    // 4.
    if (changed) {
        // The display is flushed once after all rows, and not at all when nothing changed.
        flush_condition_display(*act, target);
    }
}

// The user is handled before the targets, and null entries in the list are skipped.
void bad_condition_t::global_after_compute(target_list_t& targets, std::int32_t) {
    if (user != nullptr) {
        give_bad_conditions(*user);
    }
    for (const std::unique_ptr<target_t>& target : targets) {
        if (target != nullptr) {
            give_bad_conditions(*target);
        }
    }
}

// ---- hug_condition_t

hug_condition_t::~hug_condition_t() = default;

void hug_condition_t::global_after_compute(target_list_t&, std::int32_t) {
    // Acts only when the user's hug_started field is set and its unit holds a kind-120 passive.
    if (user == nullptr || user->unit == nullptr || user->hug_started == 0 ||
        !user->unit->has_passive(derived_hug_kind)) {
        return;
    }
    act::subject_t& s = subject_for(*user->unit);
    bool noted = false;
    for (const auto& [row_ptr, count] : derived_rows(user->unit->passives_of(derived_hug_kind))) {
        (void)count;
        const info::conditioninf_t* record =
            row_ptr != nullptr ? info::find_conditioninf(row_ptr->parameter(0)) : nullptr;
        if (record == nullptr) {
            continue;
        }
        if (give_condition(s, *user, *record, row_ptr->parameter(1), unset_turns, 0, true, nullptr,
                           nullptr)
                .changed) {
            // A user without a hit level is raised to 2, the lowest level derived_guard accepts; a
            // level already set is kept.
            if (s.hit() == 0) {
                s.hit() = 2;
            }
            noted = true;
        }
    }
    if (noted) {
        flush_condition_display(*act, *user);
    }
}

// ---- balloon_t

balloon_t::~balloon_t() = default;

// Gives nothing itself; it flushes the pending condition display of the target, and then of the
// user when the row's word at 32 is not 0. It has no guard, so this happens whatever the hit
// level.
bool balloon_t::compute(act::subject_t&, target_t& target) {
    flush_condition_display(*act, target);
    if (row->i32_at(32) != 0 && user != nullptr) {
        flush_condition_display(*act, *user);
    }
    return true;
}

}  // namespace tavrin::battle::logic
