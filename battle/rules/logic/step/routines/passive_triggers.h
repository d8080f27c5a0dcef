#pragma once

// The passive triggers of a step: when an enemy's attack now reaches the
// player (kind 152) or the player's attack now reaches an enemy (kind 153),
// the player's passive skills of that kind are offered in turn, and the
// first one a passive grants is acted at once.
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/triggers.h"

namespace tavrin::battle::unit {
class unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// The visitor that acts the granted skill: a use of the skill record (no
// item, no presentation handle, value 0) with the partner race; a new step
// of the second dungeon record with the player's per-step set cleared;
// act_unit for `unit` into `orders`. Always accepts, so the offer ends at
// the first granted skill whether or not the act took place.
passive_skill_visitor_t make_passive_act_visitor(act::order_list_t& orders, unit::unit_t& unit);

// try_passive_skills for the player and `kind` with the visitor above.
bool run_passive_trigger(act::order_list_t& orders, unit::player_unit_t& player, std::int32_t kind);

// The danger sense of a step: kind 152 when `enemy_reaches`, then kind 153
// when `player_reaches`.
void offer_step_triggers(act::order_list_t& orders, unit::player_unit_t& player, bool enemy_reaches,
                         bool player_reaches);

}  // namespace tavrin::battle::logic
