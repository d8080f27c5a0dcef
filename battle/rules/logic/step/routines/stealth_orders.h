#pragma once

// The fade of a stealthy computer-controlled unit for the screen: hide and
// show, as orders of a step or as suborders of an act. The unit's
// `hide_token` is present exactly while it is shown faded; `hidden_value`
// is the opacity last recorded (1.0 when shown); its AI state's `hiding`
// says it is hidden.
//
// User-interface thread only.

#include "battle/presentation/act/order.h"

namespace tavrin::battle::act {
class action_t;
}
namespace tavrin::battle::unit {
class unit_t;
class npc_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// Hidden set; the snapshots of every act already in `orders` not yet fixed
// become hidden and fixed; a = hidden_marker_value: a token is made when
// there is none, and with one an unchanged opacity records nothing; else a
// hide_t {token, a, serial, 2} keyed to the unit (chained after all), or
// with a viewer keyed to the viewer: chained after all with the flag set
// while the unit's actor is busy, else with both chaining flags clear.
void push_hide_orders(unit::npc_unit_t& unit, act::order_list_t& orders, unit::unit_t* viewer);
// The same into an act: a hides_so<7> with the one entry; no snapshot
// changes.
void push_hide_suborders(unit::npc_unit_t& unit, act::action_t& act);
// With a token: animated, show_t + waited_discard_t (0.1 s) on a fresh
// wait token and a discard_t of the token keyed to the unit; else one
// discard_t of the token keyed to the viewer (both chaining flags clear)
// or to the unit; opacity 1.0, token dropped. Then hidden cleared and the
// unfixed snapshots of the acts in `orders` shown and fixed.
void push_show_orders(unit::npc_unit_t& unit, act::order_list_t& orders, bool animated,
                      unit::unit_t* viewer);
// The same into an act: animated, shows_so<3> + discard_object_t<6> of
// the wait token; then discard_object_t<3> of the token.
void push_show_suborders(unit::npc_unit_t& unit, act::action_t& act, bool animated);

}  // namespace tavrin::battle::logic
