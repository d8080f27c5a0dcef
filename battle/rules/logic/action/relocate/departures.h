#pragma once

// Companions leaving a battle in progress and the enemies' release: the
// release routines of the effect-result dispatcher (between acts), the
// DP decay's departures and the companion dismissal of the summon actions
// (inside an act). A companion that leaves has raw HP 0 and is out of the
// battle's unit map; its saved valet record stays.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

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

// The mark of a companion that a companion command called.
inline constexpr std::int32_t called_companion_group = 0x2400002b;

// With passive kind 134 (any of the unit's three sources) the unit drops
// the called-companion group from its own passives; nothing is reported.
void drop_called_group(unit::unit_t& unit);
// Removes every row of the unit's own passive table.
void clear_own_passives(unit::unit_t& unit);

// A companion's release between acts (`key` is the unit the singly effect
// is keyed to; `viewer` may be null): the called group dropped, raw HP 0,
// out of the unit map, its linked units refreshed; then text 238, the
// departure effect 31, the dead-to-hide order (style 3) and the darkness
// order. True.
bool valet_departure_orders(act::order_list_t& orders, unit::unit_t& key, unit::unit_t& valet,
                            unit::unit_t* viewer);
// The capture's results that take a living target off the board: a new
// companion (1) and one already owned (2).
inline constexpr std::int32_t capture_new_valet = 1;
inline constexpr std::int32_t capture_owned_valet = 2;
// After an act: every subject the act captured alive (capture result 1 or
// 2) that is not of the party (no ally bit 0x02) leaves the board as a
// released companion does, keyed to itself, without its line. This is the
// battle's own rule: the captured unit now lives in the saved companions,
// so it is neither defeated nor reported (no experience, no drops). Units
// already down, or gone from the unit map, are left to their defeat.
void captured_departure_orders(state_t& system, act::order_list_t& orders, const act::action_t& act,
                               unit::unit_t* viewer);
// The enemy's: raw HP 0, out of the unit map, linked units refreshed; text
// 239, effect 31, its defeat report (cause 3, style 3, keyed) and the
// darkness order. True.
bool enemy_release_orders(act::order_list_t& orders, unit::unit_t& key, unit::unit_t& enemy,
                          unit::unit_t* viewer);

// For each held unit in order: its hug ends (reported with the viewer),
// then valet_departure_orders.
void remove_valets_orders(act::order_list_t& orders, unit::unit_t& key,
                          const std::vector<std::shared_ptr<unit::unit_t>>& valets,
                          unit::unit_t* viewer);

// The summon actions' dismissal inside an act: each held unit whose subject
// (added when missing) does not have hit level 1 leaves (hit level 0
// becomes 2, its capture result 3), with text 238 unless `quiet`; its
// handle in `valets` is emptied.
void valets_leave_act(state_t& system, act::action_t& act,
                      std::vector<std::shared_ptr<unit::unit_t>>& valets, bool quiet);

}  // namespace tavrin::battle::logic
