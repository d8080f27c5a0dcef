/*
 * Finds a unit's logic state by its dynamic class and keeps flags in that state in step with the
 * unit's passives. The flag reads also write: pc_kind27_flag and reason_of clear a stale value
 * before they return it. reason_of goes through log_of, while alert_all_enemies matches the class
 * itself and asks for the AI state directly.
 */
#include "battle/rules/unit/kinds/logic_of.h"

#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t reason_passive = 28;

}  // namespace

log_t* log_of(unit::unit_t& unit) {
    if (dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr) {
        return ai_of(unit);
    }
    if (dynamic_cast<unit::player_unit_t*>(&unit) != nullptr) {
        return pc_of(unit);
    }
    return plain_log_of(unit);
}

bool pc_kind27_flag(unit::unit_t& unit) {
    pc_t* pc = unit.pc.get();
    if (pc == nullptr) {
        return false;
    }
    // The clearing lasts: regaining kind 27 later does not by itself set the flag again.
    if (pc->mode_flag && !unit.has_passive(27)) {
        pc->mode_flag = false;
    }
    return pc->mode_flag;
}

std::int32_t reason_of(unit::unit_t& unit) {
    log_t* state = log_of(unit);
    if (!unit.has_passive(reason_passive)) {
        state->reason = 0;
    }
    return state->reason;
}

void alert_all_enemies(state_t& battle) {
    for (const auto& [serial, unit] : battle.units) {
        if (dynamic_cast<unit::enemy_unit_t*>(unit.get()) != nullptr) {
            ai_of(*unit)->alerted = true;
        }
    }
}

}  // namespace tavrin::battle::logic
