#pragma once

// The logic state of any unit, by its class: a computer-controlled unit's
// ai_t, the player unit's pc_t, any other unit's plain log_t; each made on
// first use (battle/rules/unit/state/logic_access.h).

#include <cstdint>

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class log_t;

log_t* log_of(unit::unit_t& unit);

// The logic state's reason word, cleared first when the unit lacks passive
// kind 28.
std::int32_t reason_of(unit::unit_t& unit);

// The player's alternation flag (its controller's mode_flag), cleared first
// when the unit no longer has passive kind 27; false for a unit without a
// player controller.
bool pc_kind27_flag(unit::unit_t& unit);

// Sets `alerted` in the AI state of every enemy of the battle (every unit
// of the enemy class, stop units included; companions, the bogey and
// other computer units are left alone).
void alert_all_enemies(state_t& battle);

}  // namespace tavrin::battle::logic
