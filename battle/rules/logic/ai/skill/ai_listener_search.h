#pragma once

// The searches over the battle's listener set (the party chain: the player
// characters and companions the enemies listen for) that the skill use's
// reach and sight gates make. A listener is an entry of the chain whose
// weak reference still locks, visited in the chain's key order.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/horizontal.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct view_record_t;

// Two footprints lie within d of each other when a.x0 < b.x1 + d,
// b.x0 - d < a.x1, a.y0 < b.y1 + d and b.y0 - d < a.y1 (in 64 bits, so a
// large d does not wrap).
bool footprints_within(const h_rect_t<std::int32_t>& a, const h_rect_t<std::int32_t>& b,
                       std::int32_t d);

// Some listener lives (what a unit of unlimited sight sees).
bool any_listener(state_t& system);

// Some listener that is not free for command has its footprint within
// `reach` of the unit's.
bool listener_within_reach(state_t& system, const unit::unit_t& unit, std::int32_t reach);

// Some listener is in view of the unit (in_view from `room` with `view`).
bool listener_in_view(state_t& system, const unit::unit_t& unit, std::int32_t room,
                      const view_record_t& view);

}  // namespace tavrin::battle::logic
