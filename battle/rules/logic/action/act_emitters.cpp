/*
 * Turns the present state of the units into condition records on an action, in one pass. The
 * shared passive set is dropped before the pass and each unit's caches inside it, so the values
 * read afterwards do not come from earlier state.
 */
#include "battle/rules/logic/action/act_emitters.h"

#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

void refresh_actor_conditions(act::action_t& action, state_t& system) {
    if (system.globals != nullptr) {
        unit::reset_common_passives(*system.globals);
    }
    for (const auto& [serial, unit] : system.units) {
        // An empty slot adds no record.
        if (!unit) {
            continue;
        }
        unit->clear_caches();
        std::vector<std::int32_t> conditions = unit->kind32_values_sorted();
        std::vector<std::int32_t> auras;
        for (const unit::kind95_value_t& v : unit->kind95_values(nullptr)) {
            auras.push_back(v.value);
        }
        action.add_actor_condition(static_cast<gameid::UNIT_ID>(unit->serial),
                                   std::move(conditions), std::move(auras), 0);
    }
}

}  // namespace tavrin::battle::logic
