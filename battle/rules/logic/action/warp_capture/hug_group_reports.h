#pragma once

// The two per-unit report steps of the hug group (0x24000007): the
// unit's granted entries of the group, reported against its group table
// with the group itself excluded, into orders or into an act's suborders.
// Nothing is reported when the unit holds no entry of the group.
//
// User-interface thread only.

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// `viewer` may be null.
void report_passive_group_orders(act::order_list_t& orders, unit::unit_t& unit,
                                 unit::unit_t* viewer);
void report_passive_group_suborders(act::action_t& act, unit::unit_t& unit);

}  // namespace tavrin::battle::logic
