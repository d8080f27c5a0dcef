#pragma once

// The view scope of the player's perception. In a room with a limited
// sight the whole room is in view; in a corridor (or anywhere with an
// unlimited sight) only the cells within the sight radius are, and the
// screen shows that view as a scope that lives as long as the scope token
// of the player's controller (pc_t::scope, holding the radius).
//
// A scoped step, after every move of the player and whenever the turn
// driver marks the view dirty:
//   1. room = the room of `cell` (-1 for a corridor, a wall or a cell
//      index outside the floor);
//   2. a fresh collection on the controller's scope state;
//   3. a token whose radius differs from the sight's goes into the
//      collection's discard list (the scope ends);
//   4. limited sight in a room: a live token goes the same way and the
//      room perception runs; without one it runs only when keyed or
//      forced;
//   5. otherwise: without a token one is made with the radius, stored and
//      handed to `enter` (player, radius, token, keyed); the sight
//      perception runs;
//   6. `leave` takes the collection.
// A radius change in a corridor thus ends the old scope and opens the new
// one in the same step. The room perception's known set is a copy of the
// controller's shown-mark set.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "battle/presentation/act/order.h"
#include "battle/rules/unit/state/scoped.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class player_unit_t;
}

namespace tavrin::battle::logic {

using scope_enter_t = std::function<void(unit::player_unit_t& player, std::int32_t id,
                                         const std::shared_ptr<std::uint32_t>& token, bool keyed)>;
using scope_leave_t = std::function<void(scoped_t&& scoped)>;

// The room of a cell index of the battle's floor: -1 for no room, for a
// negative index or one past the floor, and without a floor.
std::int32_t room_of_cell_index(const state_t& system, std::int32_t cell);

void scoped_step(unit::player_unit_t& player, std::int32_t cell, const unit::sight_t& sight,
                 bool keyed, bool force, const scope_enter_t& enter, const scope_leave_t& leave);

// As orders of the step: enter appends the scope order (keyed to the
// player; it waits in the main container unless keyed), leave the
// player's builder with chain flag = keyed, sight mode 1 for an unlimited
// sight else 2, and `force`.
void run_scoped_step(act::order_list_t& orders, unit::player_unit_t& player, std::int32_t cell,
                     const unit::sight_t& sight, bool keyed, bool force);

// As suborders of `act`: enter appends a scope_so {radius, weak token,
// keyed}, leave records the collection with hide flag = keyed, mode 1 or 2
// and force.
void run_scoped_step_act(act::action_t& act, unit::player_unit_t& player, std::int32_t cell,
                         const unit::sight_t& sight, bool keyed, bool force);

// The turn driver's step for a group of viewers (`units`): the group
// builder with chain flag false, `sight_mode` and force true; enter as in
// run_scoped_step.
void run_scoped_step_group(act::order_list_t& orders, unit::player_unit_t& player,
                           std::int32_t cell, const unit::sight_t& sight, bool keyed, bool force,
                           const std::vector<std::int32_t>& units, std::int32_t sight_mode);

// The name the act form is also called by.
inline void run_scoped_step_into_action(act::action_t& act, unit::player_unit_t& player,
                                        std::int32_t cell, const unit::sight_t& sight, bool keyed,
                                        bool force) {
    run_scoped_step_act(act, player, cell, sight, keyed, force);
}

}  // namespace tavrin::battle::logic
