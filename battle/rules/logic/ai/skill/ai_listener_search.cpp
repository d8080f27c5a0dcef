/*
 * Answers yes-or-no questions about the units in the system's chain map: whether one lives, is
 * near a given unit or is in its view. The three searches hand their own test to one shared walk,
 * which ends at the first unit that passes.
 */
#include "battle/rules/logic/ai/skill/ai_listener_search.h"

#include <memory>

#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

namespace {

// Calls `visit` with each live listener in key order until it answers true.
template <class Visit>
bool listener_any(state_t& system, Visit visit) {
    for (const auto& [key, entry] : system.chain_map) {
        // The locked pointer keeps the unit alive while `visit` runs; an entry whose unit is gone
        // locks to null and is passed over.
        const std::shared_ptr<unit::unit_t> listener = entry.lock();
        if (listener != nullptr && visit(*listener)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool footprints_within(const h_rect_t<std::int32_t>& a, const h_rect_t<std::int32_t>& b,
                       std::int32_t d) {
    // Strict comparisons make a gap equal to d too far: with a.x0 = 10 and b.x1 = 8, d = 2 fails
    // (10 < 10) and d = 3 passes (10 < 11).
    const std::int64_t w = d;
    return a.x0 < b.x1 + w && b.x0 - w < a.x1 && a.y0 < b.y1 + w && b.y0 - w < a.y1;
}

bool any_listener(state_t& system) {
    return listener_any(system, [](const unit::unit_t&) { return true; });
}

bool listener_within_reach(state_t& system, const unit::unit_t& unit, std::int32_t reach) {
    return listener_any(system, [&](const unit::unit_t& listener) {
        return !listener.is_free_for_command() &&
               footprints_within(listener.footprint, unit.footprint, reach);
    });
}

bool listener_in_view(state_t& system, const unit::unit_t& unit, std::int32_t room,
                      const view_record_t& view) {
    return listener_any(
        system, [&](const unit::unit_t& listener) { return in_view(unit, listener, room, view); });
}

}  // namespace tavrin::battle::logic
