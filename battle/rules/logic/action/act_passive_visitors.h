#pragma once

// The passive-row visitors over an act's record (the presentation's action,
// which the act's rules fill): the participant test and the motion
// choices. The others are in battle/rules/shared/passive_visitors.h; the
// same contracts hold.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/shared/passive_visitors.h"

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::logic {

// 127: the act's skill id (act.skill's first field) is one of p1 to p3 and
// one of the participant conditions the bits of value select holds over the
// act's subject snapshots: bit 0 some snapshot on the acting unit's side,
// bit 1 some on the other side, bit 2 the acting unit is among them.
passive_visitor_t make_participant_test(const unit::unit_t& acting, const act::action_t& act);
// 112: value equals `use_id` (the id of the use's skill or item record):
// the act's motion_id becomes p1; true.
passive_visitor_t make_motion_select(act::action_t& act, std::int32_t use_id);
// 169: value equals the act's current motion_id: it becomes p1; true.
passive_visitor_t make_motion_follow(act::action_t& act);

}  // namespace tavrin::battle::logic
