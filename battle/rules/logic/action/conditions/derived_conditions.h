#pragma once

// The actions that put or move conditions besides the plain condition row:
// the conditions an attacker's passives inflict (kind 28 and the implicit
// action after attack rows), the greed row (kind 47), the copy of the
// user's conditions (kind 61), the implicit bad-condition and
// hug-condition actions (synthetic kinds 60 and 64) and the refresh of a
// target's condition display (kind 6).
//
// The per-target steps share a guard: the subject's hit level is 2 or
// more, the target has 1 HP or more and a touchable unit record, and the
// use has no source record.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
struct passiveinf_t;
}  // namespace tavrin::info

namespace tavrin::battle::logic {

// Kind 28, and the implicit action of attack rows (its synthetic row's
// word 32 is 0).
class inflict_t : public base_add_condition_t, public has_global_before_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    ~inflict_t() override;

    // Each kind-2 row of the user (or of the used kind-6/7 item with a base
    // row) whose condition applies and is not reflected is tried up to its
    // count times; one success per row. A row word 32 not 0 sets the
    // target's conditions_changed after a success.
    bool compute(act::subject_t& subject, target_t& target) override;
    // The copied row's real for the target's class: certain at 100 or
    // more, then succeeded (>= 1), failed (<= 0) or a draw.
    std::int32_t add_condition(target_t& target, const info::conditioninf_t& condition) override;
    // The user's kind-62 rows put their conditions on the user, one try per
    // row; true.
    bool global_before_compute(target_list_t& targets) override;
    // The global step never raises the outcome level.
    bool marks_outcome() const override;

    // The passive row being worked on: its value words and reals, filled
    // before each use.
    std::int32_t value = 0;
    std::int32_t value2 = 0;
    std::int32_t value3 = 0;
    std::int32_t value4 = 0;
    float real0 = 0.0f;
    float real1 = 0.0f;
    float real2 = 0.0f;

private:
    void copy_row(const info::passiveinf_t& row);
};

// Kind 47.
class greed_t : public base_add_condition_t {
public:
    using base_add_condition_t::base_add_condition_t;
    ~greed_t() override;

    // A target with passive kind 78 gets one of the row's conditions (ids at
    // 36, 40, 44 that have records), picked by a shuffle from the second
    // element on with the duration stream, for the turns at word 32.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 61.
class copy_conditions_t : public action_t {
public:
    using action_t::action_t;
    ~copy_conditions_t() override;

    // The user's copyable groups (byte 51 bit 5 for a unit of its side, bit
    // 6 for the other side) are granted to the target (never the user
    // itself), one report per copied id; true past the guard.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Synthetic kind 60.
class bad_condition_t : public base_add_condition_t, public has_global_after_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    ~bad_condition_t() override;

    // The user, then each target: a unit with passive kind 114 that got a
    // marked condition in this act gives itself its kind-114 conditions;
    // text 217 (one marked condition) or 218 goes with the first change.
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;

private:
    void give_bad_conditions(target_t& target);
};

// Synthetic kind 64.
class hug_condition_t : public base_add_condition_t, public has_global_after_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    ~hug_condition_t() override;

    // A user with passive kind 120 that started a hug in this act gives
    // itself its kind-120 conditions.
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;
};

// Kind 6.
class balloon_t : public action_t {
public:
    using action_t::action_t;
    ~balloon_t() override;

    // Refreshes the target's condition display (and the user's with word
    // 32 not 0); true.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// The planner's usefulness of a kind-61 row: 0 when the user holds a
// copyable group (for the target's side) that the target lacks, else 2.
std::int32_t copy_conditions_usefulness(unit::unit_t& user, unit::unit_t& target,
                                        const info::skillinf_t& row, std::int32_t user_value);

}  // namespace tavrin::battle::logic
