#pragma once

// The conditions a defeated unit's death passives (kind 125) put on other
// units, and how each affected unit's change is shown: a header line (key
// 234), one line per condition and the refresh of the unit's condition
// icons, as suborders of an act or as top-level orders.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "battle/presentation/act/order.h"

namespace tavrin::info {
struct conditioninf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The header line's key of battle text group 2.
inline constexpr std::int32_t death_condition_header_key = 234;

// One affected unit's conditions: the added rows in grant order and their
// ids (one per row, duplicates kept).
struct death_condition_entry_t {
    std::shared_ptr<unit::unit_t> unit;
    std::vector<const info::conditioninf_t*> rows;
    std::vector<std::int32_t> ids;
};
// By the affected unit's serial.
using death_conditions_t = std::map<std::uint32_t, death_condition_entry_t>;

// Empty unless `defeated` has passive kind 125. Each kind-125 row (value:
// a unit record id, value 2: a condition id; rows without a condition
// record skipped) grants its condition, from no granting unit with the
// record's duration and no bonus, to every unit of the battle (serial
// order) whose current unit record id is the row's; each grant that
// changed the unit adds the record to the unit's entry.
death_conditions_t collect_death_conditions(state_t& system, unit::unit_t& defeated);

// The act form: show_log_t<8> of key 234 with "<unit>" the unit's coloured
// name; one show_log_t<8> per row whose condition line has a text; then an
// actor_condition_so {serial, 1, 1, condition values, kind-95 values}.
void emit_condition_suborders(act::action_t& act, const unit::unit_t& unit,
                              const std::vector<const info::conditioninf_t*>& rows);

// The top-level form: the same lines as log_t orders, then an
// actor_condition_t, appended to `orders`.
void emit_condition_orders(act::order_list_t& orders, const unit::unit_t& unit,
                           const std::vector<const info::conditioninf_t*>& rows);

}  // namespace tavrin::battle::logic
