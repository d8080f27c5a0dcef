#pragma once

// The one grant through which every rule puts a status condition on a
// unit: the duration from the condition record (drawn from the dungeon
// record's duration stream when its pair is a range), the side and passive
// adjustments, the cures and erases, the side effects of the few
// conditions that have them; and the log line and code of a condition
// change.
//
// Durations: a value above 32766 in the record's table is permanent
// (0x7FFFFFFF) and stays permanent whatever adjusts it.
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/emit/effect_dispatch.h"

namespace tavrin::info {
struct conditioninf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

inline constexpr std::int32_t permanent_duration = 0x7FFFFFFF;
inline constexpr std::int32_t unset_turns = static_cast<std::int32_t>(0x80000000u);

struct grant_result {
    // The direction the granting unit turns to when a hug opened; -1 none.
    std::int32_t facing = -1;
    // The unit's groups before the grant.
    group_list_t old_groups;
    bool changed = false;
};

// The receiver's duration class: its hostile class, with class 1 counted
// as 2 on a floor of kind 3 when the record has bit 1 of byte 51.
std::int32_t duration_class(const unit::unit_t& unit, const info::conditioninf_t& record);

// Grants `record` to `unit` for `turns` (unset_turns: from the record's
// table for `strength` 0 or 1 and the unit's class) with `bonus`.
// `granting` is the unit that gives it, or null for a condition given by
// no unit (turn ends, death passives): it then counts as on the other
// side, and the player's granter pair becomes {0, 0}.
grant_result grant_condition(unit::unit_t* granting, unit::unit_t& unit,
                             const info::conditioninf_t& record, std::int32_t strength,
                             std::int32_t turns, std::int32_t bonus);

// The grant the party's settling asks for: condition `condition` from no
// granting unit, for `turns` at strength 0 without bonus; true when the
// unit's groups changed, false also when the condition has no record.
bool apply_condition(unit::unit_t& unit, std::int32_t condition, std::int32_t turns);

// The log line of a condition the unit holds now: the group-2 text of the
// condition's base key (renewed) or base + 1 (newly gained), with "<unit>"
// named (the partner for 0x24000032), and its code (0 when renewed without
// announce) or flag. No line when it does not hold it or the condition has
// no row.
struct condition_line_t {
    text_t line;
    std::int32_t code = 0;
    bool flagged = false;
};
condition_line_t condition_line(const unit::unit_t& unit, const info::conditioninf_t& record,
                                bool announce, bool holds_now, bool held_before);

}  // namespace tavrin::battle::logic
