#pragma once

// The accessors through which battle code reaches a unit's logic states.
// Each makes its state on first use, in one allocation with its shared
// counts, and stores it in the unit, which then holds the only strong
// reference; later calls (and states a restore installed) return the same
// object. A constructor that throws leaves the unit's pointer empty, so a
// later call tries again.
//
// Neither checks the unit's class: ai_of is for computer-controlled units,
// pc_of for the player unit; log_of (battle/rules/unit/kinds/logic_of.h) picks.
// The pointers stay valid while the unit lives and keeps the state.

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class log_t;
class pc_t;
class ai_t;

ai_t* ai_of(unit::unit_t& unit);
pc_t* pc_of(unit::unit_t& unit);
// The unit's plain state, made on first use.
log_t* plain_log_of(unit::unit_t& unit);

}  // namespace tavrin::battle::logic
