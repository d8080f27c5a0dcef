#pragma once

// The turn driver: one step of a dungeon battle. The battle screen opens the
// step (begin_step), advances the act counter and calls run_turn with the
// player's command wrapped as a use handler. The driver runs the use, the
// reactions it queued, the requested acts, the rounds of the companions and
// the enemies in the phase table's order, then reinforcements, the ends of
// the alert and the silence, the reservation timers and the player's view
// scope. Everything is recorded as orders, never shown: the answer always
// ends with one turnend_t {count_step, count_turn}.
//
// A new turn is opened by open_turn from the screen's per-turn flow.
//
// User-interface thread only.

#include <array>
#include <cstdint>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/turn/act_handlers.h"

namespace tavrin::battle {
class state_t;
struct battle_globals_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// One entry of the phase table: the operation (0 to 3 handed to the
// decision, 4 the extra-act grant) and the group (0 the hug-slot unit, 1
// companions, 2 companions' extra round, 3 enemies, 4 enemies' extra
// round).
struct turn_phase_t {
    std::int32_t operation = 0;
    std::int32_t group = 0;
};

inline constexpr std::array<turn_phase_t, 13> turn_phases{{{0, 1},
                                                           {1, 0},
                                                           {1, 1},
                                                           {2, 1},
                                                           {3, 1},
                                                           {4, 2},
                                                           {2, 2},
                                                           {3, 2},
                                                           {1, 3},
                                                           {2, 3},
                                                           {4, 4},
                                                           {1, 4},
                                                           {2, 4}}};

// The step's counting flags and its order vector. Opening reserves the
// vector (units x 120 / 100) and clears the player controller's use
// fields; closing (also by an exception) counts the step and the turn as
// the flags say and appends the turnend_t.
class step_scope_t {
public:
    step_scope_t(state_t& system, act::order_list_t& orders);
    ~step_scope_t();
    step_scope_t(const step_scope_t&) = delete;
    step_scope_t& operator=(const step_scope_t&) = delete;

    bool count_step = true;
    bool count_turn = true;

private:
    state_t& system_;
    act::order_list_t& orders_;
};

// Advances the round serial (0 skipped) and its builders' copy.
void advance_round_serial(battle_globals_t& globals);

// Caps against endless loops that legal battles never reach: re-runs of
// one phase entry (units x 8 + 64) and reactions drained per step.
inline constexpr std::int32_t rerun_cap_per_unit = 8;
inline constexpr std::int32_t rerun_cap_base = 64;
inline constexpr std::int32_t reaction_cap_per_step = 256;

// One step started by `actor` (see the header comment). `use` may be
// empty; `follow_only` limits the step to the companions' follow phase;
// `quiet` runs no use and counts no step.
act::order_list_t run_turn(unit::unit_t& actor, const act_handler& use, bool follow_only,
                           bool quiet);
// The same for a battle without an actor (the screen's per-turn flow with
// an empty handler).
act::order_list_t run_turn(state_t& system, const act_handler& use, bool follow_only, bool quiet);

// Opens a turn: the act counter, every unit's logic-state reset in serial
// order, the player's turn end (or its alternation word cleared), both
// round flags set. Answers the turn end's orders.
act::order_list_t open_turn(state_t& system);

}  // namespace tavrin::battle::logic
