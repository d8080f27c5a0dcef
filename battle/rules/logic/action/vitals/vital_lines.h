#pragma once

// The log lines and small tests the vital, level and curse actions share.
// Every line is a battle text of group 2 with its markup removed, appended
// to the act as a moment-4 line; an empty text appends nothing.
//
// User-interface thread only.

#include <cstdint>
#include <string>

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::act {
class action_t;
class subject_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The unit's current record has bit 1 of byte 70 (an object-like unit).
bool is_object_unit(const unit::unit_t& unit);

// The group-2 text of `key` without markup, "<unit>" filled with the
// unit's side-coloured name when `unit` is given.
std::u16string vital_text(std::int32_t key, const unit::unit_t* unit);

// A line of `key` with "<unit>" = the unit's name, "<num>" = `number`
// ("%d") and "<col>" cleared to "[]".
void add_vital_line(act::action_t& act, std::int32_t key, const unit::unit_t* unit,
                    std::int32_t number);
// A line of `key` with "<unit>" only (null: no unit).
void add_unit_line(act::action_t& act, std::int32_t key, const unit::unit_t* unit);
// A line of `key` with "<item>" = the entry's coloured display name.
void add_item_line(act::action_t& act, std::int32_t key, const data::item_t& entry);

// The HP line of a subject with an HP change record: key 14 for a negative
// shown change, else 16, with the shown change's size; nothing without a
// record.
void write_hp_line(act::action_t& act, const act::subject_t& subject, const unit::unit_t& unit);
// The lines of a gauge change of value kind `gauge` (23 to 26): the HP
// line, then the MP line (key 19 for a change of 0 or more, 18 below) when
// the MP change is 0 and the gauge is MP or the change is not 0 and the
// gauge is not TP, then the TP line (keys 10 and 11) when the TP change is
// 0 and the gauge is TP or the change is not 0 and the gauge is not MP.
void write_vital_lines(act::action_t& act, const act::subject_t& subject, const unit::unit_t& unit,
                       std::int32_t gauge);

}  // namespace tavrin::battle::logic
