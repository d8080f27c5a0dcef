#pragma once

// The movement pickers of computer-controlled units: approach a target
// rectangle or cell, flee from points or from the party, walk to a room's
// entrance, escape through an entrance the pursuer is farther from. Each
// scores the unit's neighbour cells, orders them and walks them with the
// stepping routines (battle/rules/logic/ai/stepping.h), so the first direction that
// can really be stepped is taken.
//
// Every random tie-break is the stepping's upward shuffle on the unit's AI
// stream 0; nothing else draws. The step test's movement mode is 3 in
// situation 2, else 0. Every picker clears the AI's entry_target;
// head_for_entrance and escape_by_entrance write their entrance cell back
// afterwards.
//
// User-interface thread only; the battle changes at once.

#include <cstdint>
#include <span>
#include <vector>

#include "base/math/horizontal.h"
#include "field/floor/grid.h"

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::logic {

// One candidate step of approach_rect.
struct approach_candidate_t {
    // Between the centres of the target and of the candidate footprint;
    // NaN for unset coordinates (ordered after every number).
    float euclid = 0.0f;
    std::int32_t taxicab = 0;
    // Chebyshev in a room, the taxicab distance outside rooms.
    std::int32_t primary = 0;
    // 1 when the candidate footprint holds a kind-1015/1016 floor object
    // (object-avoiding mode only).
    std::int32_t blocked = 0;
    // -1 staying.
    std::int32_t dir = -1;

    friend bool operator==(const approach_candidate_t&, const approach_candidate_t&) = default;
};

// The ascending order of approach candidates: blocked, primary, taxicab,
// euclid (NaN last).
bool approach_candidate_less(const approach_candidate_t& a, const approach_candidate_t& b);

// The candidates of approach_rect in the order they are tried: the stay
// candidate first (unless must_move), the direction candidates shuffled
// with AI stream 0, then all stably sorted. Outside rooms only directions
// 0, 2, 4, 6; in a room all 8, marked blocked when avoid_objects is 1 and
// the battle has kind-1015/1016 objects.
std::vector<approach_candidate_t> approach_candidates(unit::unit_t& unit, bool must_move,
                                                      std::int32_t avoid_objects,
                                                      const h_rect_t<std::int32_t>& target);

// One step towards `target` (exclusive ends): true when the unit stepped
// or staying is best (stay candidate reached first), false when no
// candidate could be stepped.
bool approach_rect(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                   bool must_move, std::int32_t avoid_objects,
                   const h_rect_t<std::int32_t>& target);
// approach_rect towards the one cell {x, y}.
bool approach_cell(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                   bool must_move, std::int32_t avoid_objects, horizontal_t<std::int32_t> cell);

// The flight scores by direction 0..7: the largest distance from the
// unit's footprint centre moved by the direction to any point (Chebyshev
// in a room, taxicab outside), in floats; lowest float without points.
std::vector<float> flight_scores(unit::unit_t& unit, std::span<const stratum::point_t> points);

// False for no points; otherwise the 8 directions shuffled with stream 0,
// stably sorted by descending flight score, tried in order: true when a
// step was made. With several points a step may near the closest one: the
// score is the largest distance, kept so.
bool flee_points(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                 std::span<const stratum::point_t> points);
// flee_points from the pursuer's centre and the centres of every party
// chain member that still exists (a pursuer in the chain counts twice).
bool flee_party(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                const unit::unit_t& pursuer);

// The entrance cells of room `entrance` (its doorways, ascending) that lie
// on the floor; cells beyond the floor are left out.
std::vector<std::int32_t> entrance_cells(const state_t& system, std::int32_t entrance);

// The cell head_for_entrance heads for among `cells` (ascending, on the
// floor, not empty): entry_target while listed; otherwise (entry_target
// cleared first) with recent entries the cell listed longest ago, an
// unlisted one before any listed, ties to the earlier in a copy shuffled
// with stream 0; without recent entries one uniform index draw on stream 0
// (none for one cell).
std::int32_t choose_entrance_cell(unit::unit_t& unit, const std::vector<std::int32_t>& cells);

// approach_cell (must_move false, avoid_objects 1) towards the chosen
// entrance cell, then entry_target = that cell. False without entrance
// cells on the floor.
bool head_for_entrance(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                       std::int32_t entrance);
// The entrance cell strictly nearer (squared centre distance) to the unit
// than to the pursuer and nearest to the unit, approached with must_move
// false and avoid_objects 0; entry_target = that cell. False when none is.
bool escape_by_entrance(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                        std::int32_t entrance, const unit::unit_t& pursuer);

// The cells the floor's route queries treat as blocked for this battle:
// the cells of its kind-1015/1016 floor objects, ascending.
std::vector<std::int32_t> route_blocking_cells(state_t& system);

}  // namespace tavrin::battle::logic
