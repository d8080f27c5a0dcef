#pragma once

// The oust (effect kind 23): the acting unit takes the transferable passive
// groups of the target. A group row is transferable when it has a condition
// record whose byte 50 has bit 6; for a receiver that is a companion
// (friendly bit 1) rows whose record also has bit 2 of byte 50 stay with
// the giver.
//
// Each group newly held by the acting unit whose id has a name (battle
// text group 1) gets a moment-4 line: group 2 text 142 when the acting unit
// is on the player's side, else 141, "<unit>" the target's side-coloured
// name and "<col>" the group's name without colour. Both units' group
// changes are then reported into the act (the acting unit's first), the
// named groups left out of the reports.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::logic {

// Kind 23.
class oust_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~oust_t() override;
    // False unless has_transferable (acting unit, target unit); then the
    // memo: a unit already decided answers whether its code is 0, a new
    // one is stored as 0 (a hit).
    bool is_hit(target_t& target) override;
    // False for a target below 1 HP; false for a missed target (a hit
    // grade of 0 is raised to 1); true for the acting unit itself and when
    // nothing moved; otherwise moves the groups, writes the lines and the
    // reports; true.
    bool compute(act::subject_t& subject, target_t& target) override;
};

// False for an untouchable giver (an object-like record, or an enemy
// holding group 0x24000019); else whether a row of the giver's groups is
// transferable to the receiver.
bool has_transferable(const unit::unit_t& receiver, const unit::unit_t& giver);

// The planner's test of kind 23: 0 when has_transferable (user, target),
// else 2.
std::int32_t oust_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                        std::int32_t user_value);

}  // namespace tavrin::battle::logic
