/*
 * Creates a unit's logic states on demand. The computer-controlled state is built from the unit
 * itself, so the unit's seeds, side and battle state must be set before ai_of is first called.
 */
#include "battle/rules/unit/state/logic_access.h"

#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::logic {

ai_t* ai_of(unit::unit_t& unit) {
    if (unit.ai == nullptr) {
        unit.ai = std::make_shared<ai_t>(unit);
    }
    return unit.ai.get();
}

pc_t* pc_of(unit::unit_t& unit) {
    if (unit.pc == nullptr) {
        unit.pc = std::make_shared<pc_t>();
    }
    return unit.pc.get();
}

log_t* plain_log_of(unit::unit_t& unit) {
    if (unit.log == nullptr) {
        unit.log = std::make_shared<log_t>();
    }
    return unit.log.get();
}

}  // namespace tavrin::battle::logic
