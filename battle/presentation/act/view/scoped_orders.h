#pragma once

// What one collection of view changes (battle/rules/unit/state/scoped.h) becomes
// on screen: presentation orders of the step (the three builders) or
// suborders of an act (the recording). Both consume the collection: its
// hide list, discard list and marked set are left empty and its
// marker-dirty flag false. The only lasting state is the scope state of
// the player's controller the collection points to: its sight mode and
// its shown-mark set, which these routines only ever clear (when a step
// marks nothing), never fill.
//
// The orders always come in this order, whichever are present: the fade
// of units that left perception (hides), the release of presence tokens
// of objects that came back (discard), the sight switch (marker_blind),
// the marked units (marker).
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/rules/unit/state/scoped.h"

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The player's step: every order keyed to the unit. Chaining, by the chain
// flag: hides, marker_blind and marker chain in the stage when it is true,
// else wait in the main container; discard always chains in the stage.
// A sight mode (1 unlimited, 2 limited) different from the stored one is
// stored and, when not 0, shown by a marker_blind_t (true for 1). A
// non-empty marked set different from the shown set (count or any element
// in ascending order), or any with `force`, sets the marks-changed flag; a
// set flag gives a marker_t with the set. An empty marked set clears the
// shown set.
void emit_scoped_orders(scoped_t&& scoped, act::order_list_t& orders, const unit::unit_t& unit,
                        bool chain, std::int32_t sight_mode, bool force);

// The same for a group of viewers: key 0, every order targets a copy of
// `units`.
void emit_scoped_orders_group(scoped_t&& scoped, act::order_list_t& orders,
                              const std::vector<std::int32_t>& units, bool chain,
                              std::int32_t sight_mode, bool force);

// A computer-controlled unit's step: hides get neither chaining flag with
// the chain flag (wait in the main container without it), discard follows
// the chain flag (stage with it, main without); no marker_blind_t: a stored
// sight mode other than 0 is reset to 0, so the next player step shows the
// sight switch again; no force.
void emit_scoped_orders_npc(scoped_t&& scoped, act::order_list_t& orders, const unit::unit_t& unit,
                            bool chain);

// The act form: hides_so<5> {the hide list as {unit, level, token},
// hold_in = hide_flag, hold_out false, mode -1}, discard_objects_t<4>, a
// marker_blind_so (blind true for mode 1) when `blind_mode` differs from
// the stored mode and is not 0 (it is stored either way), a marker_so
// {the set, early = the collection's marker flag} as the builders decide
// with `force_marker`.
void record_scoped_result(act::action_t& action, scoped_t& scoped, std::uint8_t hide_flag,
                          std::int32_t blind_mode, bool force_marker);

// The name the act recording is also called by.
inline void emit_scoped_suborders(act::action_t& action, scoped_t& scoped, std::uint8_t hide_flag,
                                  std::int32_t blind_mode, bool force_marker) {
    record_scoped_result(action, scoped, hide_flag, blind_mode, force_marker);
}

}  // namespace tavrin::battle::logic
