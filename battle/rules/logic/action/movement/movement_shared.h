#pragma once

// What the moving actions share: the refusal line of the dash and the walk,
// the party chain's live units and a unit's move to an origin. The stranded
// hug and the push line's direction are the knock-back's
// (battle/rules/logic/action/knockback/push.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/logic/action/knockback/push.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The refusal of the dash and the walk for a user with a stranded hug:
// battle text 228 of group 2 with "<unit>" the user's name coloured by its
// side and "<skill>" the name of the row's skill (byte 0), appended to the
// act as a show_log_t<3>. Nothing when the text is empty.
void add_stranded_refusal(act::action_t& act, const unit::unit_t& user,
                          const info::skillinf_t& row);

// The live units of the battle's party chain (its listener set), in chain
// order. The chain is not pruned.
std::vector<std::shared_ptr<unit::unit_t>> chain_units(state_t& system);

// Moves the unit's footprint to origin `cell` (ends = cell + size).
void move_origin(unit::unit_t& unit, horizontal_t<std::int32_t> cell);

// The Chebyshev distance between two cells, in 64 bits (parked units stand
// at INT_MIN).
std::int64_t chebyshev_span(horizontal_t<std::int32_t> a, horizontal_t<std::int32_t> b);

}  // namespace tavrin::battle::logic
