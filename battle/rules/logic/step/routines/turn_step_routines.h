#pragma once

// The turn driver's recurring chores that end in presentation orders.
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/defeat/hp_change.h"

namespace tavrin::battle {
class state_t;
namespace unit {
class unit_t;
}
}  // namespace tavrin::battle

namespace tavrin::battle::logic {

// Drops the kept common passive set, then for every unit of the unit map
// (by serial) clears its cached derived data and appends its condition
// display: actor_condition_t {key = target = the unit's serial,
// wait_in_main, added = the sorted kind-32 values, removed = the kind-95
// values}.
void refresh_all_conditions(state_t& system, act::order_list_t& orders);

// One pass over the reservations of the second dungeon record, in list
// order: an entry without a reservation is erased; otherwise the countdown
// (c) loses 1 when the unit map holds its unit (a = serial) with a
// non-zero kind-28 state, else 2; at 0 or below a reserve_t<2> fires
// emit_del_unit_actors, a reserve_t<3> emit_relocation (empty slots: it
// is just destroyed) and the entry is destroyed. Entries the emitters add
// wait for the next pass. Nothing without a game link.
void advance_reservations(state_t& system, act::order_list_t& orders, unit::unit_t* viewer);

// After an HP change outside an act: nothing when `record` holds no
// change (total 0, no entries); else the HP-change orders
// (apply_hp_change) with the unit held alive throughout, and when those
// report true the linked-unit refresh, then the post-change reports of
// the collected units (the hp_change_reports slot) or, in the defeat
// form, the defeat report (keyed, cause = the record's cause) with the
// passed-through context. The HP-change orders are keyed to `viewer`
// (none: the unit), as the turn end keys its own.
void follow_up_hp_change(act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
                         const defeat_report_context_t& context, unit::unit_t* viewer = nullptr);
void follow_up_hp_change_defeat(act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
                                const defeat_report_context_t& context,
                                unit::unit_t* viewer = nullptr);

// Every live unit of the stealth roster re-evaluates whether the player
// sees it (update_visibility, forced) into `orders`; expired entries are
// unlinked. `viewer` may be null.
void broadcast_to_units(state_t& system, act::order_list_t& orders, unit::unit_t* viewer);

// The unit's terrain presence re-evaluated; a change appends its aura
// order with both chaining flags clear.
void refresh_presence_orders(act::order_list_t& orders, unit::unit_t& unit);

}  // namespace tavrin::battle::logic
