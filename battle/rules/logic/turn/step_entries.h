#pragma once

// The entry points around the turn driver: opening a step, wrapping a use
// into the driver's handler, one unit's use (act_unit) with the two halves
// of a double use, the weapon flick, the player's reserved act, the use on
// behalf of a floor object, the ends of the alert and the silence, the
// removal of kind-4 floor objects, the debug sweep of every enemy, and two
// forwarding helpers of the act execution.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/presentation/act/order.h"

namespace tavrin::info {
struct skillinf_t;
struct unitinf_t;
}  // namespace tavrin::info

namespace tavrin::battle {
class state_t;
struct alert_state_t;
}  // namespace tavrin::battle

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct use_context_t;
struct use_flags_t;

// Use flags of an act: bit 0 first half or single, bit 1 last half or
// single, bit 2 the first half of a double use.
inline constexpr std::uint8_t use_first_half = 0x01;
inline constexpr std::uint8_t use_last_half = 0x02;
inline constexpr std::uint8_t use_double_first = 0x04;
inline constexpr std::uint8_t use_single = use_first_half | use_last_half;

// Motion keys of a double use; the mark replaces only the default key.
inline constexpr std::int32_t default_motion_key = 0x23000001;
inline constexpr std::int32_t double_motion_a = 0x23020000;
inline constexpr std::int32_t double_motion_b = 0x23020002;

// The use id recorded for a use without a record.
inline constexpr std::uint32_t unrecorded_use_id = 0x10000080u;

// Whether the record asks to be used twice (byte 82 bit 7).
bool is_double_use(const info::skillinf_t& skill);

// The second dungeon record's step counters and per-step flag and set, and
// the player's per-step set.
void begin_step(state_t& system);

// The use record is the context's shown skill or its skill; a double use
// runs the double handler, a single one the single handler.
act::order_list_t run_turn_with_use(unit::unit_t& unit, bool follow_only, use_context_t& use);
// The unit's basic attack as a use, or a driver call with a handler that
// does nothing.
act::order_list_t run_turn_with_attack(unit::unit_t& unit, bool follow_only);

// One unit's use: -1 the unit ended on another cell, 1 the use took place,
// 0 nothing. `roll` may be null.
std::int32_t act_unit(act::order_list_t& orders, unit::unit_t& unit, use_context_t& use,
                      const use_flags_t* roll, bool flag, bool turned);
// The begin_step bookkeeping, then act_unit without roll flags.
std::int32_t act_player(act::order_list_t& orders, unit::player_unit_t& player, use_context_t& use,
                        bool flag, bool turned);
// A use on behalf of floor object `source_serial`.
std::int32_t act_for_object(act::order_list_t& orders, unit::unit_t& unit,
                            std::int32_t source_serial, const info::unitinf_t* source_record,
                            const info::skillinf_t& skill, bool hit_roll);

// The weapon flick: the equipped weapon used backwards; the facing is
// restored on every path. True when the use took place.
bool flick_weapon(act::order_list_t& orders, unit::unit_t& unit);

// When exactly one order was added since `count_before` and it is an act
// of `unit` with the default motion key: writes the half's mark (first or
// second) chosen by the skill record and answers true.
bool mark_double_motion(act::order_list_t& orders, const unit::unit_t& unit,
                        std::size_t count_before, bool first);

// Counts the state down; at 0 the state ends: the show order (keyed to
// `acting` while it lives) and the log line of key 149 (263 for the
// silence). True when it ended.
bool end_alert(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& acting,
               std::unique_ptr<alert_state_t>& slot, state_t& system);
bool end_anacoustic(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& acting,
                    std::unique_ptr<alert_state_t>& slot, state_t& system);

// Removes every floor object of record kind 4 and answers their serials in
// walk order.
std::vector<std::uint32_t> take_kind4_objects(state_t& system);
// The same, recording one unkeyed del_unit_actor_t per object.
void remove_kind4_objects(state_t& system, act::order_list_t& orders);

// The debug command "win": kind-4 objects removed, then every enemy (foe
// bit 1 clear first, cause 6; then foe bit 1 set, cause 0) removed,
// shown dying and reported defeated.
act::order_list_t defeat_all_enemies(state_t& system);

// False for id 0; else every bag item of the id identified and the id
// claimed; true when newly claimed.
bool identify_and_claim(state_t& system, std::int32_t item_id);

// The footer suborder of `unit` with `value` on the act.
void push_footer(act::action_t& action, const unit::unit_t& unit, std::int32_t value);

}  // namespace tavrin::battle::logic
