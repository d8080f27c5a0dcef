#pragma once

// The guarded approach: one step towards a target rectangle, counting for
// every candidate cell how many units could hit the mover there with their
// basic attack; when no neighbouring step helps, the floor's routes: a
// passage cell on the way to the target's room, then the next cell of a
// route to the target, and last the plain approach (approach.h).
//
// Enemies (ally byte 0) rank distance before danger; player-side computer
// units rank danger before the finer distance. Shuffles draw from AI
// stream 0 only. The mover's footprint is moved while threats are counted
// and is back in place on every path. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/horizontal.h"
#include "field/floor/floor.h"

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct meddler_record_t;

// One candidate of the guarded approach.
struct guarded_candidate_t {
    // Units that could hit the mover there (counted only with two or more
    // candidates).
    std::int32_t threats = 0;
    std::int32_t taxicab = 0;
    // Chebyshev with a room, else the taxicab distance.
    std::int32_t primary = 0;
    // The candidate footprint's top-left cell.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // -1 staying.
    std::int32_t dir = -1;

    friend bool operator==(const guarded_candidate_t&, const guarded_candidate_t&) = default;
};

// What approach_guarded did, for callers that report it: the candidates in
// the order tried, and the stage that gave the result: "stay", "step",
// "passage", "route", "approach" or "none".
struct guarded_trace_t {
    std::vector<guarded_candidate_t> candidates;
    std::string stage = "none";
};

// The candidate order of a mover: ally byte 0 by primary, taxicab,
// threats; otherwise by primary, threats, taxicab.
bool guarded_candidate_less(const guarded_candidate_t& a, const guarded_candidate_t& b,
                            bool player_side);

// The route fallback's next cell of `route` from `own` towards `target`:
// the first cell, or the second when the first is the own or the target
// cell; for a route stored in reverse the last cell, or the one before it
// when the last is the own or the target cell. -1 for a failed route or
// one of fewer than two cells.
std::int32_t route_next_cell(const stratum::route_result_t& route, std::int32_t own,
                             std::int32_t target);

// One guarded step towards `target` (exclusive ends) for a unit in `room`
// (-1 outside rooms): 1 stepped, -1 staying is best, else the fallbacks'
// result (1 or 0); 0 when nothing could be done. `found_blocker` (may be
// null) tells that an attackable unit stands in an orthogonal corridor step
// (only with must_move and no_fallback outside rooms). With guarded false
// only the fallbacks run; with no_fallback the final plain approach does
// not.
std::int32_t approach_guarded(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                              bool must_move, bool no_fallback, bool guarded, std::int32_t room,
                              const h_rect_t<std::int32_t>& target, bool* found_blocker,
                              meddler_record_t* meddlers, guarded_trace_t* trace = nullptr);
// approach_guarded towards the target unit's footprint.
std::int32_t approach_unit_guarded(act::order_list_t& orders, unit::unit_t& unit,
                                   std::int32_t situation, bool must_move, bool no_fallback,
                                   bool guarded, std::int32_t room, const unit::unit_t& target,
                                   bool* found_blocker, meddler_record_t* meddlers);

}  // namespace tavrin::battle::logic
