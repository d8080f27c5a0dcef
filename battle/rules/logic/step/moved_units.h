#pragma once

// The perception refresh after units changed cells: every moved
// computer-controlled unit runs its step (the player's view of it, its
// trail and doorways, crushing, the danger sense), then the first moved
// player unit runs its own step, or, when only computer-controlled units
// moved, the player's view scope is refreshed (or marked for a later
// redo). Units are walked in the map's order (by serial).
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/order.h"

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::logic {

struct moved_units_t;

// As orders. `force` is set (in and out) when a computer-controlled unit
// moved; `refresh_player` runs the player's scoped step then (chain flag
// false, the force flag). 1: a player unit moved and ran its step; -1:
// only computer-controlled units moved and the player's view must be
// redone later (refresh_player clear); 0 otherwise.
std::int32_t refresh_moved_units(act::order_list_t& orders, const moved_units_t& moved, bool& force,
                                 bool refresh_player);

// The same into an act's suborders: a computer-controlled unit that
// changed cells (with a non-zero side byte) first sets the player-moved
// refresh flag of every enemy's AI state; the player runs its act-form
// step.
std::int32_t refresh_moved_units_into_action(act::action_t& act, const moved_units_t& moved,
                                             bool& force, bool refresh_player);

}  // namespace tavrin::battle::logic
