#pragma once

// What the `gametool battle act` scenarios share: a harness on the
// two-room floor with the tables and texts read anew, one act through the
// act execution, and the dump of its orders and units.
//
//   battle_kit::scenario_rig_t rig;
//   tavrin::battle::system_t* made = rig.make_on_two_rooms();
//   if (made == nullptr) return scenario_floor_failure;
//   const std::int32_t result = run_scenario_act(orders, act, {.user = ..., .skill_id = ...});

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

// Drops the cached tables and the battle texts; the scenario's rig then
// reads them from the program folder.
struct scenario_reset_t {
    scenario_reset_t();
};

// A system harness (every hook filled) made after the tables and texts are
// dropped; a scenario may change its hooks before make_on_two_rooms.
class scenario_rig_t : private scenario_reset_t, public system_harness_t {
public:
    scenario_rig_t();

    // Makes the system on the two-room floor (the floor size set to it);
    // null when the floor was not built.
    tavrin::battle::system_t* make_on_two_rooms();
};

// The error a scenario answers when a skill of `ids` is not in the table
// (the scenario data is read from --program-folder); empty when all are.
// `what` names the scenarios ("knock-back").
std::string missing_scenario_skill(std::initializer_list<std::int32_t> ids, std::string_view what);

// A scenario's answer when its floor was not built.
inline constexpr const char* scenario_floor_failure = "the floor was not built\n";

// One use of a skill through the act execution; the use is not announced.
struct scenario_act_t {
    std::shared_ptr<tavrin::battle::unit::unit_t> user{};
    // The target chosen for the use; empty: the outcome computes it.
    std::shared_ptr<tavrin::battle::unit::unit_t> target{};
    std::int32_t skill_id = 0;
    // The use's value (the summoned record, for one).
    std::int32_t value = 0;
    // The bag entry the use is aimed at, if any.
    std::int32_t item_id = 0;
    std::int32_t bag_index = 0;
    // 1: the use goes ahead without targets.
    std::int32_t no_target = 0;
};

// Runs `request` (its skill must be in the table); `act` receives the act
// order. Answers execute_act's result.
std::int32_t run_scenario_act(tavrin::battle::act::order_list_t& orders,
                              std::shared_ptr<tavrin::battle::act::action_t>& act,
                              const scenario_act_t& request);

// One line for each order.
void print_scenario_orders(std::ostream& out, const tavrin::battle::act::order_list_t& orders);
// "scenario NAME", "result RESULT" and the orders.
void print_scenario_outcome(std::ostream& out, const std::string& name, std::int32_t result,
                            const tavrin::battle::act::order_list_t& orders);

// "unit 0xSERIAL record ID at X,Y".
std::string scenario_unit_at(tavrin::battle::system_t::unit_map_t::key_type serial,
                             const tavrin::battle::unit::unit_t& unit);
// The same with " dir DIR hp HP".
std::string scenario_unit_place(tavrin::battle::system_t::unit_map_t::key_type serial,
                                const tavrin::battle::unit::unit_t& unit);
// One scenario_unit_place line for each unit of the system.
void print_scenario_units(std::ostream& out, const tavrin::battle::system_t& system);

}  // namespace battle_kit
