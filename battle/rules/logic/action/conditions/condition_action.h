#pragma once

// The action of an effect row of kind 4: it puts the row's condition on
// each target it reaches, after the acceptance steps of
// battle/rules/logic/action/conditions/condition_rules.h, or sends it back to the
// user when the target reflects it. The attack's counter rows of kind 4
// build the same action with the defender as its user.
//
// Row parameters (bytes of the 88-byte row): 32 the condition id; 36, 40,
// 44 the turns for receiver class 0, 1, 2 (0x80000000: the record's
// table); 48 the strength; 52 r0, the chance near the user (also when r1
// is NaN); 56 r1, the chance away from the user; 60 r2, the largest number
// of extra turns drawn; 64 the text key shown with an item use (0 none).
// A chance of 100 or more is certain, otherwise a probability.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "battle/rules/logic/action/action.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

// Kind 4.
class condition_t : public base_add_condition_t, public has_is_hit_t {
public:
    using base_add_condition_t::base_add_condition_t;
    ~condition_t() override;

    // apply(subject, subject's hit level, target, hit level > 1, no hook).
    bool compute(act::subject_t& subject, target_t& target) override;
    // The row's chance: r1 for a target away from the user (no end column
    // of its footprint within the user's widened by one, or no end row),
    // else r0; both NaN: succeeded. 100 or more certain; raised by the
    // user's kind-100 rows; then succeeded (>= 1), failed (<= 0) or a draw.
    std::int32_t add_condition(target_t& target, const info::conditioninf_t& condition) override;
    // A record the target may reflect: whether it can apply at all (the
    // reflection decides later); otherwise resolve_once.
    bool is_hit(target_t& target) override;

    // False (nothing stored) when the condition cannot apply; else the
    // answer stored for the target's unit, or resolve_condition's answer,
    // stored. One answer per unit and act, whatever record is asked.
    bool resolve_once(target_t& target, const info::conditioninf_t* record);
    // Gives the condition to the target, or its reflected conditions to the
    // user (those the user accepts; none: the reflection is only logged).
    // A refused target whose hit level is 0 gets 1. `hook` (may be null or
    // empty) is called when the reflection is logged.
    bool apply(act::unit_t& subject, std::int32_t& hit, target_t& target, bool allowed,
               const std::function<void()>* hook);
    // Gives `records` in order to `receiver` with the turns of its class
    // (extra turns drawn from the duration stream), the bonus of the other
    // unit's kind-111 rows for this skill and, for an item use, the row's
    // line; `reflector` (may be null) is the subject that sent them back.
    // True when the list was not empty.
    bool give_list(act::unit_t& subject, target_t& receiver, target_t& other,
                   const std::vector<const info::conditioninf_t*>& records, act::unit_t* reflector,
                   const std::function<void()>* hook);

    std::int32_t condition_id() const;
    std::int32_t turns_for(std::int32_t receiver_class) const;
    std::int32_t strength() const;
    float r0() const;
    float r1() const;
    float r2() const;
    float text_key() const;

    // The row's parameter block (bytes 32 to 71 of the row).
    const std::uint8_t* params = row->bytes + 32;
};

// The planner's usefulness of a kind-4 row from `user` on `target`: 0
// useful, 2 not (untouchable; a companion's sleep on an enemy while the
// party has a live member to ask; held already; an immune unit of the
// same side).
std::int32_t condition_usefulness(unit::unit_t& user, unit::unit_t& target,
                                  const info::skillinf_t& row, std::int32_t user_value);

}  // namespace tavrin::battle::logic
