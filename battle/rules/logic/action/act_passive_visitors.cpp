/*
 * Builds predicates over a single passive row. The participant test only reads the act, while the
 * two motion predicates write its motion id as a side effect of accepting a row. All of them hold
 * the act by reference and read it when called, not when built, so the act, and the acting unit
 * for the participant test, must outlive the predicate.
 */
#include "battle/rules/logic/action/act_passive_visitors.h"

#include <cstdint>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::logic {

namespace {

bool participant_bit(const info::passiveinf_t& row, unsigned n) {
    return (static_cast<std::uint32_t>(row_value(row)) >> n & 1u) != 0;
}

// The 8 bits of the acting unit's side byte that put a unit on the
// player's side.
bool subject_on_player_side(std::uint32_t sides) {
    return (sides & 0xFFu) != 0;
}

}  // namespace

passive_visitor_t make_participant_test(const unit::unit_t& acting, const act::action_t& act) {
    return [&acting, &act](const info::passiveinf_t& row) {
        const std::int32_t skill_id = act.skill.id();
        if (row_p(row, 1) != skill_id && row_p(row, 2) != skill_id && row_p(row, 3) != skill_id) {
            return false;
        }
        const bool acting_player_side = acting.side.ally != 0;
        bool same_side = false;
        bool other_side = false;
        bool itself = false;
        for (const act::subject_t& subject : act.subjects) {
            if (subject_on_player_side(subject.sides) == acting_player_side) {
                same_side = true;
            } else {
                other_side = true;
            }
            if (static_cast<std::uint32_t>(subject.id) == acting.serial) {
                itself = true;
            }
        }
        // With value 5 the row holds if a snapshot is on the acting unit's side or is the unit
        // itself; with bits 0 to 2 clear it never holds.
        return (participant_bit(row, 0) && same_side) || (participant_bit(row, 1) && other_side) ||
               (participant_bit(row, 2) && itself);
    };
}

passive_visitor_t make_motion_select(act::action_t& act, std::int32_t use_id) {
    return [&act, use_id](const info::passiveinf_t& row) {
        if (row_value(row) != use_id) {
            return false;
        }
        act.motion_id = row_p(row, 1);
        return true;
    };
}

passive_visitor_t make_motion_follow(act::action_t& act) {
    return [&act](const info::passiveinf_t& row) {
        // Each acceptance changes what the next row is compared with: from motion 4, a row of
        // value 4 and p1 7 makes the next match need value 7.
        if (row_value(row) != act.motion_id) {
            return false;
        }
        act.motion_id = row_p(row, 1);
        return true;
    };
}

}  // namespace tavrin::battle::logic
