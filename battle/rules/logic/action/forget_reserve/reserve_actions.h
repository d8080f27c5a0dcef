#pragma once

// The reserve actions (kinds 87, 88 and 89): each creates or cancels a
// reservation record of the second dungeon record, which the turn driver
// counts down and fires. Row words: int 32 the reservation id (creating: 0
// stands for the row's skill id without bit 23), int 36 the turns
// (negative: cancel), for kind 88 int 40 the unit record id of the floor
// objects the reservation removes. Kind 89 takes the user off the floor
// until the reservation ends.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::battle::logic {

// The stored countdown of `turns` turns: 2 turns + 1, saturating at the
// ends of the saved 32-bit field.
std::int32_t reservation_countdown(std::int32_t turns);

// Kind 86 + N (N = 1, 2, 3); true whether it created, cancelled or found
// nothing.
template <std::int32_t N>
class reserve_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~reserve_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

extern template class reserve_t<1>;
extern template class reserve_t<2>;
extern template class reserve_t<3>;

}  // namespace tavrin::battle::logic
