/*
 * Routes a unit's decision to the hook that fits its class. think first raises the shared act
 * serial, then passes its arguments on to think_by_class, which tests for an enemy, a valet and a
 * bogey unit in that order. A unit of another class, or one whose hook is empty, gets 0.
 */
#include "battle/rules/logic/ai/think.h"

#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

// Returns a reference, so that a caller raises the stored serial in place.
std::uint64_t& act_counter(battle_globals_t& globals) {
    return globals.kept.act_serial;
}

std::int32_t think(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                   unit::unit_t& unit, std::int32_t situation, unit::unit_t* other,
                   std::int32_t action_index, bool may_act, bool first_decision, bool valet_flag) {
    // 1.
    if (unit.system != nullptr && unit.system->globals != nullptr) {
        // Raised before the hook runs, so the whole decision sees the new number. A unit without a
        // battle is still routed, just not counted.
        ++act_counter(*unit.system->globals);
    }
    return think_by_class(orders, action_out, unit, situation, other, action_index, may_act,
                          first_decision, valet_flag);
}

std::int32_t think_by_class(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                            unit::unit_t& unit, std::int32_t situation, unit::unit_t* other,
                            std::int32_t action_index, bool may_act, bool first_decision,
                            bool valet_flag) {
    state_t* system = unit.system;
    // Without a battle there are no hooks, and each class branch below then answers 0.
    battle_hooks_t* hooks = system != nullptr ? system->hooks() : nullptr;
    // 2.
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit); enemy != nullptr) {
        const std::int32_t r =
            hooks != nullptr && hooks->think_enemy
                ? hooks->think_enemy(orders, action_out, *enemy, situation, other, action_index,
                                     may_act, first_decision)
                : 0;
        // Positive and negative results both settle the step behaviours; 0 leaves them as they
        // were.
        if (r != 0) {
            if (ai_t* ai = ai_of(*enemy); ai != nullptr) {
                ai->side_step.settle();
                ai->back_step.settle();
            }
        }
        return r;
    }
    // 3.
    if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit); valet != nullptr) {
        // The hook's answer is passed back as it is, with no settling as in the enemy branch.
        return hooks != nullptr && hooks->think_valet
                   ? hooks->think_valet(orders, action_out, *valet, situation, other, action_index,
                                        may_act, first_decision, valet_flag)
                   : 0;
    }
    // 4.
    if (auto* bogey = dynamic_cast<unit::bogey_unit_t*>(&unit); bogey != nullptr) {
        return hooks != nullptr && hooks->think_bogey
                   ? hooks->think_bogey(orders, action_out, *bogey, situation, other, action_index,
                                        may_act)
                   : 0;
    }
    // 5.
    return 0;
}

}  // namespace tavrin::battle::logic
