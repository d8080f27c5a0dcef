#pragma once

// The single entry through which the turn driver asks a computer-controlled
// unit for its decision: the decision is counted, then handed to the
// decision routine of the unit's class (the battle's hooks think_enemy,
// think_valet and think_bogey, battle/state/data/hooks.h).
//
// User-interface thread only.

#include <cstdint>
#include <memory>

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The act counter: the one 64-bit counter of decisions and prepared player
// uses, which orders recorded during an act carry (the battle's shared
// values' act serial).
std::uint64_t& act_counter(battle_globals_t& globals);

// Adds 1 to the act counter, then by the unit's class: an enemy's decision
// (all but the companion flag), on a non-zero result settling both of its
// step behaviours; a companion's (all nine); the bogey unit's (the first
// seven); any other unit: 0. Positive: an act was carried out; negative:
// the unit moved or held its ground; 0: nothing was done.
//   situation       2 in the driver's phases 2 and 4, else 1 when the
//                   unit's kind-27 state is non-zero, else 0
//   other           the unit the turn runs around (may be null)
//   action_index    1 the first action of the turn, 2 a second one
//   valet_flag      handed to a companion's decision only
std::int32_t think(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                   unit::unit_t& unit, std::int32_t situation, unit::unit_t* other,
                   std::int32_t action_index, bool may_act, bool first_decision, bool valet_flag);

// think without the count: the body of the battle's think hook, which the
// turn driver's acting order calls after it has advanced the act counter
// itself (battle/rules/logic/turn), so that every decision counts once.
std::int32_t think_by_class(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                            unit::unit_t& unit, std::int32_t situation, unit::unit_t* other,
                            std::int32_t action_index, bool may_act, bool first_decision,
                            bool valet_flag);

}  // namespace tavrin::battle::logic
