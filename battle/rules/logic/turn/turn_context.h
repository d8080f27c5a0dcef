#pragma once

// The state one call of the turn driver shares with the computer-controlled
// units' steps (npc_act) and the step's entries. Built on the driver's
// stack; nothing keeps its address beyond the call.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>

#include "battle/rules/logic/turn/follow_ups.h"

namespace tavrin::battle {
class state_t;
struct reaction_t;
}  // namespace tavrin::battle

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct turn_context_t {
    turn_context_t(state_t& system, act::order_list_t& orders) : system(system), orders(orders) {}
    turn_context_t(const turn_context_t&) = delete;
    turn_context_t& operator=(const turn_context_t&) = delete;

    state_t& system;
    // The step's single order vector.
    act::order_list_t& orders;
    cell_snapshot_t snapshot;
    // The step's act action; null when the step's actor did not act.
    std::shared_ptr<act::action_t> act;
    // The unit whose command started the step (null for a driver call
    // without one).
    std::shared_ptr<unit::unit_t> actor;
    // The current acting unit: empty at first, the actor once the use
    // phase begins, then every unit npc_act runs (or the unit a companion
    // command yields). Orders after the phases are keyed by it.
    std::weak_ptr<unit::unit_t> acting;
    bool reaction_happened = false;
    std::shared_ptr<unit::unit_t> last_actor;
    bool use_done = false;
    // The serials of the units that have acted in this step.
    std::set<std::int32_t> acted;
    // -1: the player's view scope must be redone.
    std::int32_t view_dirty = 0;
    // Raised when the player was knocked onto a trap: the phase loop ends.
    bool stop = false;
    // The driver's quiet flag (no use, no step counted).
    bool quiet = false;
    // The phase group being walked (0 to 4) and the order count when the
    // candidate walk began.
    std::int32_t group = 0;
    std::size_t walk_order_count = 0;
    // Reactions drained in this step, against the step's cap.
    std::int32_t reactions_drained = 0;
};

// The unit's shared handle from the serial map; null once it left the
// battle.
std::shared_ptr<unit::unit_t> shared_unit(state_t& system, const unit::unit_t& unit);
// The moved-unit report (the report_moves hook) into `act` when not null,
// else into the orders; 0 without the hook.
std::int32_t report_moves(state_t& system, act::action_t* act, act::order_list_t& orders,
                          const moved_units_t& moved, bool flag);
// The player's view scope at its cell and sight, keyed false and force
// true, into the step's act when there is one, else as orders; nothing
// without a player. The view-dirty marker becomes 0.
void redo_view_scope(turn_context_t& context);
// The first form of the reaction drain (after the use): the first record
// of the first queue whose user lives and is an enemy or uses a skill of
// id class 0x13, and whose target lives, is taken and used; it and every
// record before it leave the queue, later records stay.
void drain_first_reaction(turn_context_t& context);
// The second form over `queue` until it is empty: each record whose user
// and target live is used by the user's class (the player through
// act_player); `group` is the phase group being walked.
void drain_reactions(turn_context_t& context, std::deque<std::unique_ptr<reaction_t>>& queue,
                     std::int32_t group);
// The act counter advanced by one.
void advance_act_serial(state_t& system);

}  // namespace tavrin::battle::logic
