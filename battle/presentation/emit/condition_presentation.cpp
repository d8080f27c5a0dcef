/*
 * Spreads the conditions that a fallen unit's death passives hand out and turns the result into
 * display orders. The collecting half grants first and keeps, by unit, just the records whose
 * grant changed something; the showing half takes one unit's records and emits a header, the
 * condition lines and an icon refresh. Its two forms differ in where the output goes: into an act
 * being built, or onto an order list. The lines are worded from the groups the unit holds when
 * they are emitted, so they belong after the grants and before those groups change again.
 */
#include "battle/presentation/emit/condition_presentation.h"

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t presentation_death_kind = 125;

text_t presentation_header(const unit::unit_t& unit) {
    bttext::message_t message(bttext::plain_text(death_condition_header_key, 0));
    replace_unit_tag(message, unit);
    return text_t(message.text());
}

// The condition's line for a unit that holds it now and held it before
// (both of its current lists); empty when the condition has no line.
text_t presentation_line(const unit::unit_t& unit, const info::conditioninf_t& record) {
    // The same answer serves as now and before, so a held condition reads as renewed (its base
    // key, not base + 1), and one no longer held gives an empty text.
    const bool holds = unit.has_group(record.id());
    return condition_line(unit, record, true, holds, holds).line;
}

}  // namespace

death_conditions_t collect_death_conditions(state_t& system, unit::unit_t& defeated) {
    death_conditions_t collected;
    if (!defeated.has_passive(presentation_death_kind)) {
        return collected;
    }
    // 1.
    std::vector<const info::passiveinf_t*> rows;
    // Rows are gathered first and granted afterwards, so no grant runs inside the walk over the
    // passives; returning false lets the walk go on.
    defeated.any_passive(presentation_death_kind, [&rows](const info::passiveinf_t& row) {
        rows.push_back(&row);
        return false;
    });
    for (const info::passiveinf_t* row : rows) {
        // 2.
        const info::conditioninf_t* record = info::find_conditioninf(row->parameter(1));
        if (record == nullptr) {
            continue;
        }
        // 3. A copy of the handles: a grant may change the map.
        std::vector<std::shared_ptr<unit::unit_t>> units;
        for (const auto& [serial, unit] : system.units) {
            (void)serial;
            if (unit != nullptr && unit->record_id() == row->parameter(0)) {
                units.push_back(unit);
            }
        }
        for (const std::shared_ptr<unit::unit_t>& unit : units) {
            // Given by no unit: side turns count from the other side and
            // the player's granter pair is {0, 0}.
            if (!grant_condition(nullptr, *unit, *record, 0, unset_turns, 0).changed) {
                continue;
            }
            // The entry is made at a unit's first changing grant, and later rows that change the
            // same unit append to it.
            death_condition_entry_t& entry = collected[unit->serial];
            entry.unit = unit;
            entry.rows.push_back(record);
            entry.ids.push_back(record->id());
        }
    }
    return collected;
}

void emit_condition_suborders(act::action_t& act, const unit::unit_t& unit,
                              const std::vector<const info::conditioninf_t*>& rows) {
    // 1.
    act.add_show_log8_moved(presentation_header(unit));
    // 2.
    for (const info::conditioninf_t* record : rows) {
        if (record == nullptr) {
            continue;
        }
        text_t line = presentation_line(unit, *record);
        if (!line.empty()) {
            act.add_show_log8_moved(std::move(line));
        }
    }
    // 3.
    push_actor_condition_so(act, unit, 2);
    // The cast relies on the call above having appended its suborder last; nothing may be added in
    // between.
    static_cast<act::actor_condition_so&>(*act.suborders.back()).at_end = true;
}

void emit_condition_orders(act::order_list_t& orders, const unit::unit_t& unit,
                           const std::vector<const info::conditioninf_t*>& rows) {
    // The factory can return null, and a null order must not enter the list.
    if (std::shared_ptr<act::log_t> header =
            act::make_log_order_for(&unit, presentation_header(unit))) {
        orders.push_back(std::move(header));
    }
    for (const info::conditioninf_t* record : rows) {
        if (record == nullptr) {
            continue;
        }
        const text_t line = presentation_line(unit, *record);
        if (line.empty()) {
            continue;
        }
        if (std::shared_ptr<act::log_t> order = act::make_log_order_for(&unit, line)) {
            orders.push_back(std::move(order));
        }
    }
    push_actor_condition(orders, unit, nullptr);
}

}  // namespace tavrin::battle::logic
