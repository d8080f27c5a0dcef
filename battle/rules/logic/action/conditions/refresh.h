#pragma once

// The action of an effect row of kind 5: it removes a condition (or every
// removable condition) from units. Targeted form (both side words 0): the
// act's targets. Field form: every living unit of the battle on the chosen
// sides that holds what the row removes, with a target record appended for
// a unit that was not a target (the act's target list keeps its records'
// addresses, so records already handed out stay valid).
//
// Row parameters: 32 the condition id (0x80000000: every removable
// condition, a group whose passive row has flag bit 0); 36 non-zero: units
// on the user's side; 40 non-zero: units on the other side. A unit is on
// the user's side when its ally byte is zero exactly when the user's is.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::logic {

// Whether the unit holds what the row removes: for every_condition, some
// group whose passive row has flag bit 0; otherwise the group itself.
bool holds_refreshable(const unit::unit_t& unit, const info::skillinf_t& row);

// Kind 5.
class refresh_t : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~refresh_t() override;

    // Targeted form only: a hit target (hit level 2 or more) with 1 HP or
    // more and a touchable unit record loses the row's condition.
    bool compute(act::subject_t& subject, target_t& target) override;
    // Field form only: the walk over the battle's units in serial order.
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;

    // Erases the row's condition from the target's unit; on a change the
    // target's conditions_changed is set and the change reported into the
    // act (default timing 0), and with `flush` its display refreshed.
    void remove(target_t& target, bool flush);

    bool field_form() const;
};

// The planner's usefulness of a kind-5 row: 0 for a targeted row on a
// touchable unit that holds what it removes, else 2.
std::int32_t refresh_usefulness(unit::unit_t& user, unit::unit_t& target,
                                const info::skillinf_t& row, std::int32_t user_value);

}  // namespace tavrin::battle::logic
