#pragma once

// Taking a unit off the grid for some turns and putting it back, the
// removal of reserved floor objects, and the presentation of both: the
// routines that the reservation actions, their cancellation and the
// reservation timers share. The act forms record suborders of a running
// act; the order forms append top-level orders.
//
// A parked unit's footprint is {-100, -100, size - 100, size - 100}; a unit
// counts as parked while its footprint origin has a negative coordinate.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/math/horizontal.h"

namespace tavrin::data {
template <int N>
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

class target_t;

// The origin of a parked footprint.
inline constexpr std::int32_t parked_origin = -100;

// What a placement did.
struct placement_t {
    bool turned = false;
    bool moved = false;
};

// A placement by serial, with the unit it found (empty for an unknown
// serial).
struct reserved_placement_t {
    bool turned = false;
    bool moved = false;
    std::shared_ptr<unit::unit_t> unit;
};

// The floor objects removed for a record id, in list order.
struct removed_objects_t {
    std::vector<std::uint32_t> serials;
    bool removed = false;
};

// Erases the floor objects of `record_id` (and every empty entry) from the
// battle's floor-object list; the list's revision counter advances (from
// 0xFFFFFFFF to 1) only when some object went.
removed_objects_t remove_floor_objects_of(state_t& system, std::int32_t record_id);

// remove_floor_objects_of for the reservation's record id (its `d`); one
// del_unit_actor_t per removed serial (fade 0.0), keyed to `source` while
// it lives, else key 0.
void emit_del_unit_actors(const data::reserve_t<2>& reservation, act::order_list_t& orders,
                          state_t& system, const std::weak_ptr<unit::unit_t>& source);

// The one removal of the hug group 0x24000007 from a unit's own passives,
// for a unit that holds a hug or is held by a hug whose holder is set.
// When something was removed, the change is reported into the act with
// `key_offset` (0 for all but the combine, which reports with 1) and
// `timing` as the ended texts' default timing (5: the hug-ended text is not
// recorded). The dispatcher releases the hug and puts the partner down.
// Warp, capture, knock-back, swap and combine call this with their own
// timing.
void end_hug_in_act(act::action_t& act, unit::unit_t& unit, std::int32_t timing = 5,
                    std::uint8_t key_offset = 0);
// The order form: reported with `viewer` (may be gone), key offset 0 and
// ended variant 0.
void end_hug_in_orders(act::order_list_t& orders, unit::unit_t& unit,
                       const std::weak_ptr<unit::unit_t>& viewer);

// Takes the target's unit off the grid when its serial is in the battle's
// unit map: its hug ends (end_hug_in_act), its footprint becomes the parked
// one, and the act's user after-facing and after-position take its facing
// and that footprint.
void park_unit(act::action_t& act, target_t& target);

// Whether `unit` may stand on `cell` (can_occupy with its record's id,
// size and movement mode) and no unit of the battle's unit map covers it.
bool return_cell_free(state_t& system, const unit::unit_t& unit, horizontal_t<std::int32_t> cell);

// Puts a parked unit back on the reservation's return cell (or, with
// `rect`, on the rectangle's centre cell, facing away from the return
// cell), else on the first free spiral cell 1..99 around it, else on it
// anyway; then, with a rectangle other than the unit's footprint, turns it
// toward the rectangle's centre unless that centre is straight above,
// below or beside it. A unit that is not parked never moves.
placement_t place_unit(const data::reserve_t<3>& reservation, state_t& system, unit::unit_t& unit,
                       const std::optional<h_rect_t<std::int32_t>>& rect);
// place_unit for the reservation's unit, found by serial.
reserved_placement_t place_reserved_unit(const data::reserve_t<3>& reservation, state_t& system,
                                         const std::optional<h_rect_t<std::int32_t>>& rect);

// Brings the reservation's unit back inside an act, toward the act's aimed
// area: its hug ends; a move sets the act's user after-position, a turn its
// after-facing and the user-moved flag.
void return_unit_in_act(const data::reserve_t<3>& reservation, act::action_t& act);

// A fired relocation reservation between acts: the unit is placed back (its
// hug ended, one imm_move_t when it moved or turned); then `second`, when
// given and not that same unit, is placed around the same return cell and
// always gets its imm_move_t.
void emit_relocation(const data::reserve_t<3>& reservation, act::order_list_t& orders,
                     state_t& system, unit::unit_t* second,
                     const std::weak_ptr<unit::unit_t>& viewer);

// Appends one imm_move_t for the unit's footprint origin and facing, keyed
// to the viewer while it lives (else key 0), value word 1.
void push_imm_move(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& viewer,
                   const unit::unit_t& unit);

}  // namespace tavrin::battle::logic
