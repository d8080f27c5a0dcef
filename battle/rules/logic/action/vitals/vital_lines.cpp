/*
 * Builds the text of gauge, unit and item lines from keyed battle texts and appends them to an
 * act. Each line function fills the tags of one message and hands the finished text to vl_append,
 * which drops empty ones. The gauge functions first read the change out of the subject: HP from
 * its own change record, MP and TP from the shared vital record. The sign of the change picks the
 * text key, and the number shown is its size.
 */
#include "battle/rules/logic/action/vitals/vital_lines.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

void vl_append(act::action_t& act, std::u16string&& text) {
    if (!text.empty()) {
        act.add_show_log4_moved(act::log_text_t(text));
    }
}

// |value| as a 32-bit count: the smallest value counts as the largest.
std::int32_t vl_size(std::int32_t value) {
    // Negating -2147483648 would overflow a signed 32-bit value, so it is answered with 2147483647
    // before the negation below.
    if (value == std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return value < 0 ? -value : value;
}

// The vital record holds four values per group: group 0 (MP) uses indices 0 to 3, group 1 (TP) 4
// to 7. The first one left unset marks a group without a change, read as 0; otherwise the fourth
// is the change.
std::int32_t vl_change(const act::subject_t& subject, std::size_t group) {
    if (subject.vital == nullptr || subject.vital->values[4 * group] == act::kUnsetValue) {
        return 0;
    }
    return subject.vital->values[4 * group + 3];
}

}  // namespace

bool is_object_unit(const tavrin::battle::unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0;
}

std::u16string vital_text(std::int32_t key, const tavrin::battle::unit::unit_t* unit) {
    bttext::message_t message(bttext::plain_text(key, 0));
    if (unit != nullptr) {
        message.set_unit(unit->record_id());
    }
    return message.text();
}

void add_vital_line(act::action_t& act, std::int32_t key, const tavrin::battle::unit::unit_t* unit,
                    std::int32_t number) {
    bttext::message_t message(bttext::plain_text(key, 0));
    if (unit != nullptr) {
        message.set_unit(unit->record_id());
    }
    message.set_num(number);
    message.set_col(u"[]");
    vl_append(act, message.str());
}

void add_unit_line(act::action_t& act, std::int32_t key, const tavrin::battle::unit::unit_t* unit) {
    vl_append(act, vital_text(key, unit));
}

void add_item_line(act::action_t& act, std::int32_t key, const data::item_t& entry) {
    bttext::message_t message(bttext::plain_text(key, 0));
    message.set_item(entry);
    vl_append(act, message.str());
}

void write_hp_line(act::action_t& act, const act::subject_t& subject,
                   const tavrin::battle::unit::unit_t& unit) {
    if (subject.hp_change == nullptr) {
        return;
    }
    const std::int32_t shown = act::shown_delta(*subject.hp_change);
    add_vital_line(act, shown < 0 ? 14 : 16, &unit, vl_size(shown));
}

void write_vital_lines(act::action_t& act, const act::subject_t& subject,
                       const tavrin::battle::unit::unit_t& unit, std::int32_t gauge) {
    write_hp_line(act, subject, unit);
    const std::int32_t m = vl_change(subject, 0);
    // For gauge 24 a change of 0 still prints key 19 with 0; for gauge 25 even an MP change of 5
    // prints nothing here.
    if ((m == 0 && gauge == 24) || (m != 0 && gauge != 25)) {
        add_vital_line(act, m >= 0 ? 19 : 18, &unit, vl_size(m));
    }
    const std::int32_t t = vl_change(subject, 1);
    if ((t == 0 && gauge == 25) || (t != 0 && gauge != 24)) {
        add_vital_line(act, t >= 0 ? 10 : 11, &unit, vl_size(t));
    }
}

}  // namespace tavrin::battle::logic
