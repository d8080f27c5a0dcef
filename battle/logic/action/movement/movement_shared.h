#pragma once

// What the moving actions share: the stranded hug, the refusal line of the
// dash and the walk, the 8-way direction of the push line between two
// footprints, the party chain's live units and a unit's move to an origin.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
class system_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The unit holds a hug whose held unit is gone, or is held by a live hug
// whose holder is gone. Such a unit takes no part in a push, a dash, a
// walk or a swap.
bool has_stranded_hug(const unit::unit_t& unit);

// The refusal of the dash and the walk for a user with a stranded hug:
// battle text 228 of group 2 with "<unit>" the user's name coloured by its
// side and "<skill>" the name of the row's skill (byte 0), appended to the
// act as a show_log_t<3>. Nothing when the text is empty.
void add_stranded_refusal(act::action_t& act, const unit::unit_t& user,
                          const info::skillinf_t& row);

// The direction from the centre of `from` to the centre of `to` by the push
// line's rule: the angle atan2(dy, dx) + pi / 2 wrapped into [0, 2 pi),
// times 8 / (2 pi), rounded with halves upward, modulo 8; -1 when the
// centres coincide. Single precision throughout.
std::int32_t line_direction(const h_rect_t<std::int32_t>& from, const h_rect_t<std::int32_t>& to);

// The live units of the battle's party chain (its listener set), in chain
// order. The chain is not pruned.
std::vector<std::shared_ptr<unit::unit_t>> chain_units(system_t& system);

// Moves the unit's footprint to origin `cell` (ends = cell + size).
void move_origin(unit::unit_t& unit, horizontal_t<std::int32_t> cell);

// The Chebyshev distance between two cells, in 64 bits (parked units stand
// at INT_MIN).
std::int64_t chebyshev_span(horizontal_t<std::int32_t> a, horizontal_t<std::int32_t> b);

}  // namespace tavrin::battle::logic
