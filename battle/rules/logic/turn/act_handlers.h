#pragma once

// The act handlers of the turn driver. The caller of a turn hands the
// driver one handler; the driver calls it once, before the other units act,
// with the turn's order list (the handler appends, never removes), an empty
// action pointer (an act that builds a presentation action leaves it there)
// and a flick-weapon value of 0 (only the use handler hands it on, and the
// act may set it to 1). The result is true when the unit performed a use (a
// skill or item act) this turn.
//
// Every handler except the no-act handler first records the unit's last
// command in its player controller (made on first use): command_flag 0,
// the use's skill entry or null, and the command id. These fields are not
// saved.
//
// A handler holds plain pointers: the unit and the caller's values must
// outlive the turn. An empty handler is allowed.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace tavrin::battle::act {
class order_list_t;
class action_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Whether the flick-weapon follow-up act runs after the unit's act.
enum FLICK_WEAPON : std::int32_t { flick_weapon_none = 0, flick_weapon_follow = 1 };

using act_handler = std::function<bool(
    act::order_list_t& orders, std::shared_ptr<act::action_t>& action, FLICK_WEAPON& flick)>;

// The still handler's caller-owned request: the direction to face (-1 keeps
// the facing) and the run-in-place flag.
using still_request_t = std::pair<std::int32_t, std::uint8_t>;

// The command ids the walk and still handlers record.
inline constexpr std::uint32_t walk_command_id = 0x10000081u;
inline constexpr std::uint32_t still_command_id = 0x10000082u;

// The use context of a skill or item use; made by the use routines.
struct use_context_t;

// Records nothing and answers false.
bool act_none(act::order_list_t& orders, std::shared_ptr<act::action_t>& action,
              FLICK_WEAPON& flick);
// Records the still command, appends a still_t order for the unit with the
// request's direction and run-in-place flag, and answers false.
bool act_still(unit::unit_t& unit, const still_request_t& request, act::order_list_t& orders);
// Records the walk command; a direction 0 to 8 (an unsigned test, so
// negative values are refused) steps the unit that way (walk_step), any
// other value does nothing more. Answers false.
bool act_walk(unit::unit_t& unit, std::int32_t direction, act::order_list_t& orders);
// The walking step of the player's walk: step_unit in situation 0 with no
// object avoidance, not steady. Direction 8 moves by no offset and keeps
// the facing.
bool walk_step(act::order_list_t& orders, unit::unit_t& unit, std::int32_t direction);

// The use handlers' bodies, with the turn driver: one act, and an act
// repeated when the record asks for it.
bool act_once(unit::unit_t& unit, use_context_t& context, act::order_list_t& orders,
              std::shared_ptr<act::action_t>& action, FLICK_WEAPON& flick);
bool act_twice(unit::unit_t& unit, use_context_t& context, act::order_list_t& orders,
               std::shared_ptr<act::action_t>& action, FLICK_WEAPON& flick);

// The handlers as the turn's callers build them.
act_handler make_no_act_handler();
// `request` is the caller's and must outlive the turn.
act_handler make_still_handler(unit::unit_t& unit, const still_request_t* request);
// `direction` is the caller's (the unit's own facing field for the
// screen's walk) and must outlive the turn.
act_handler make_walk_handler(unit::unit_t& unit, const std::int32_t* direction);

}  // namespace tavrin::battle::logic
