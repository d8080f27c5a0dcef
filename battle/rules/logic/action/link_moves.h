#pragma once

// Moving a unit's linked unit after the unit moved, recording moves in the
// act, and the battle's follow-up list of moved units.
//
// User-interface thread only.

#include <functional>

#include "base/math/horizontal.h"

namespace tavrin::battle::act {
class order_t;
class user_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Told of a moved unit and its footprint before the move.
using move_callback_t =
    std::function<void(unit::unit_t& moved, const tavrin::h_rect_t<std::int32_t>& old)>;

// Moves the unit `unit` holds (its hug link's held unit; nothing without
// one) to the cell of `unit`'s footprint nearest the held unit's centre
// (first smallest squared distance, rows top to bottom, columns left to
// right), after copying the holder's origin into the link's cell fields.
// `callback` is called only when the held unit moved.
void relocate_linked_unit(unit::unit_t& unit, const move_callback_t& callback);

// The act's recording callback over `order` (normally the act record) and
// the move map of `moves` (the act's user snapshot): the subjects (and the
// user snapshot) of an act take the new footprint; otherwise the move map
// notes {first old, latest}; the moved unit always goes on the follow-up
// list.
move_callback_t make_act_recording_callback(act::order_t& order, act::user_t& moves);

// Appends a weak handle of `unit` to the battle's follow-up list (nothing
// for a unit without a battle).
void register_moved_unit(unit::unit_t& unit);

}  // namespace tavrin::battle::logic
