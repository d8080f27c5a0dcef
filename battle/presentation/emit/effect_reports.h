#pragma once

// The two bundles that connect the effect-result dispatcher
// (battle/presentation/emit/effect_dispatch.h) to the battle's presentation: between
// acts every consequence becomes a top-level order appended to an order
// list; inside an act it becomes a suborder of that act. Each bundle builds
// its ten handlers over its own arguments for one dispatch; neither keeps
// state.
//
// Keying of the top-level orders: with a viewer, key 0, keys {unit,
// viewer} and neither chaining flag; without one, key = the unit and
// wait_in_main.
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/order.h"
#include "battle/presentation/emit/effect_dispatch.h"

namespace tavrin::battle::act {

class action_t;

// Dispatches with ended_variant as given; `viewer` may be null. The
// message handler advances the battle's act serial once per line.
void report_effect_orders(order_list_t& orders, tavrin::battle::unit::unit_t& unit,
                          const logic::group_list_t& old_groups,
                          const logic::group_list_t& new_groups,
                          const logic::excluded_groups_t& excluded,
                          tavrin::battle::unit::unit_t* viewer, std::uint8_t key_offset,
                          std::int32_t ended_variant);

// Dispatches with ended_variant 0; ended texts with timing 0 take
// `default_timing`. The release handler answers false: inside an act the
// dispatch never stops at its release check.
void report_effect_suborders(action_t& action, tavrin::battle::unit::unit_t& unit,
                             const logic::group_list_t& old_groups,
                             const logic::group_list_t& new_groups,
                             const logic::excluded_groups_t& excluded, std::uint8_t key_offset,
                             logic::CL_TIMING default_timing);

// The suborders of a change of shape, in order: show_hp_t (snapshot part
// empty; the side word, serial, raw HP, maximum HP, pinch, flag false),
// modify_actor_s (the footer copied; at_zero for a default timing of
// exactly -4), change_aura_so {serial, {5, kind-119 multipliers}, form}
// and, for the player's character, show_tp_t {serial, fullness, maximum
// fullness, true}.
void record_shape_suborders(action_t& action, const tavrin::battle::unit::unit_t& unit,
                            logic::CL_TIMING default_timing, std::int32_t shape, float scale_b,
                            float scale_a, bool form, bool guarded, std::int32_t marker,
                            const footer_value_t& footer);

// Queues the partner for the act follow-up. Unended: clears the act's warp
// record's enabled flag (when it has one). Ended: appends end_hug_so
// {partner, its top-left cell, its facing} and gives every snapshot of the
// partner in the act (the user's too) its current footprint.
void record_hug_suborders(action_t& action, tavrin::battle::unit::unit_t& partner, bool ended);

}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

// Appends an actor_condition_t of the unit's kind-32 values (sorted,
// distinct) and its kind-95 values, keyed as the bundles key.
void push_actor_condition(act::order_list_t& orders, const unit::unit_t& unit,
                          const unit::unit_t* viewer);

// Appends an actor_condition_so {serial, at_finish = (mode == 2), false,
// kind-32 values sorted and distinct, kind-95 values}.
void push_actor_condition_so(act::action_t& action, const unit::unit_t& unit, std::int32_t mode);

}  // namespace tavrin::battle::logic
