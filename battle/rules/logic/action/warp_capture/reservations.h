#pragma once

// Firing the pending reservations of the second dungeon record: a removal
// (kind 2) takes the floor objects of its record id off the floor, a
// relocation (kind 3) brings its parked unit back. Onto an act the
// presentation becomes suborders, into an order list orders. Every entry
// fired is erased, a reservation of another kind (or an empty entry)
// without effect.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <unordered_set>

namespace tavrin::data {
template <int K>
class reserve_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Every reservation onto `act` (of `system`).
void fire_reservations(state_t& system, act::action_t& act);
// Those whose id (their `a`) is in `ids`; the others stay.
void fire_reservations_of(state_t& system, const std::unordered_set<std::int32_t>& ids,
                          act::action_t& act);
// Every reservation into `orders`, keyed to `source` while it lives.
void emit_reservations(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& source,
                       state_t& system);
// Those whose id is in `ids`; the others stay.
void emit_reservations_of(const std::unordered_set<std::int32_t>& ids, act::order_list_t& orders,
                          const std::weak_ptr<unit::unit_t>& source, state_t& system);
// Those whose id equals the id of `record`.
void emit_reservations_for(const data::reserve_t<0>& record, act::order_list_t& orders,
                           const std::weak_ptr<unit::unit_t>& source, state_t& system);

}  // namespace tavrin::battle::logic
