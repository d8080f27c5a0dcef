#pragma once

// The act's side of a condition change: the report of one condition given
// to a target (its facing roll, line, reaction code and the effect-result
// report into the act), the report of a target's group change, and the
// refresh of a target's condition display at the end of the act.
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/emit/effect_dispatch.h"

namespace tavrin::info {
struct conditioninf_t;
}

namespace tavrin::battle::act {
class action_t;
class unit_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

class target_t;

// The reaction code of a flagged condition given to a unit on the user's
// side by another unit.
inline constexpr std::int32_t same_side_flagged_code = 39;

// 1. The receiver's groups now. 2. The sight group newly gained turns the
// unit to a uniform facing in [0, 6] of the dungeon record's facing stream
// (7 for its own facing), the snapshot `subject` (may be null) with it.
// 3. Held now: the condition's line at channel 4 (then the condition and
// its cures get no ended text) and, for a subject whose record wants
// result codes, its code (39 for a flagged condition of another unit on
// the user's side). 4. conditions_changed; the effect-result report with
// key offset 0 and default timing 0.
void report_condition_change(act::action_t& act, act::unit_t* subject, target_t& receiver,
                             const info::conditioninf_t& record, const group_list_t& old_groups,
                             bool announce);

// Clears conditions_changed and appends the target's condition display.
void flush_condition_display(act::action_t& act, target_t& target);

// Sets conditions_changed and reports the target's group change into the
// act (key offset 0).
void report_target_effect_suborders(act::action_t& act, target_t& target,
                                    const group_list_t& old_groups, const group_list_t& new_groups,
                                    const excluded_groups_t& excluded, CL_TIMING default_timing);

}  // namespace tavrin::battle::logic
