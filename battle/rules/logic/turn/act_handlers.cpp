/*
 * Turns a choice to do nothing, stand still or walk into a callable that the turn runs later. The
 * make_ functions bind the unit and a pointer to the caller's value, and running the result
 * reaches the matching act_ function. Still and walk store their command id first and then add to
 * the order list, while the no-act handler touches nothing. All of them answer false.
 */
#include "battle/rules/logic/turn/act_handlers.h"

#include <cassert>

#include "battle/presentation/act/move.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/ai/stepping.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::logic {

namespace {

void record_last_command(unit::unit_t& unit, std::uint32_t command_id) {
    pc_t* pc = pc_of(unit);
    // Units without a player controller skip the record, but the act itself still goes on.
    if (pc == nullptr) {
        return;
    }
    pc->command_flag = false;
    pc->command_entry = nullptr;
    pc->command_id = command_id;
}

}  // namespace

bool act_none(act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
    return false;
}

bool act_still(unit::unit_t& unit, const still_request_t& request, act::order_list_t& orders) {
    record_last_command(unit, still_command_id);
    auto still = std::make_shared<act::still_t>();
    still->unit = static_cast<gameid::UNIT_ID>(unit.serial);
    still->direction = request.first;
    still->run_in_place = request.second != 0;
    orders.push_back(std::move(still));
    return false;
}

bool walk_step(act::order_list_t& orders, unit::unit_t& unit, std::int32_t direction) {
    return step_unit(orders, unit, situation_player_step, 0, direction, false);
}

bool act_walk(unit::unit_t& unit, std::int32_t direction, act::order_list_t& orders) {
    record_last_command(unit, walk_command_id);
    // One unsigned test covers both bounds: -1 becomes 4294967295 and fails, 8 passes, 9 fails.
    if (static_cast<std::uint32_t>(direction) <= 8u) {
        walk_step(orders, unit, direction);
    }
    return false;
}

act_handler make_no_act_handler() {
    return &act_none;
}

act_handler make_still_handler(unit::unit_t& unit, const still_request_t* request) {
    assert(request != nullptr);
    // The capture holds addresses, so the request is read when the handler runs, not when it is
    // built.
    return [unit = &unit, request](act::order_list_t& orders, std::shared_ptr<act::action_t>&,
                                   FLICK_WEAPON&) {
        return act_still(*unit, request != nullptr ? *request : still_request_t{-1, 0}, orders);
    };
}

act_handler make_walk_handler(unit::unit_t& unit, const std::int32_t* direction) {
    assert(direction != nullptr);
    return [unit = &unit, direction](act::order_list_t& orders, std::shared_ptr<act::action_t>&,
                                     FLICK_WEAPON&) {
        // With asserts compiled out, a null pointer becomes -1: the walk command is recorded but
        // no step follows.
        return act_walk(*unit, direction != nullptr ? *direction : -1, orders);
    };
}

}  // namespace tavrin::battle::logic
