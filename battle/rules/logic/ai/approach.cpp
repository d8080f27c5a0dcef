/*
 * Turns a goal of a computer-controlled unit (a rectangle, a cell, a set of points to flee, a
 * room's entrance) into one step. The neighbour cells are scored, shuffled with AI stream 0 and
 * then stably sorted, so that chance decides between equal scores only; try_steps walks the
 * resulting list. The entrance functions pick a doorway cell first and go through approach_cell.
 * Since the pickers clear the AI's entry_target, the entrance functions write their cell back
 * after the step, which lets the next decision go on towards the same doorway.
 */
#include "battle/rules/logic/ai/approach.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "battle/rules/logic/ai/approach_shared.h"
#include "battle/rules/logic/ai/stepping.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/implement.h"

namespace tavrin::battle::logic {

namespace {

// The value of entry_target that stands for no goal. Cast to int32 it becomes -1, so it is
// compared before the cast value is used as a cell.
constexpr std::uint32_t approach_no_entry = 0xFFFFFFFFu;

// Differences and squares are taken in double and narrowed once at the end: offsets of 3 and 4
// give 5.
float approach_distance(stratum::point_t a, stratum::point_t b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Three-way compare of floats with NaN after every number and equal to
// NaN, so that the sort has a total order.
int approach_float_order(float a, float b) {
    const bool a_nan = std::isnan(a);
    const bool b_nan = std::isnan(b);
    if (a_nan || b_nan) {
        // One NaN against a number gives 1 or -1, so the NaN goes last; two NaN give 1 - 1 = 0 and
        // count as equal. A plain < would answer false both ways and break the sort's ordering
        // rule.
        return static_cast<int>(a_nan) - static_cast<int>(b_nan);
    }
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Turns the sorted candidates into the records try_steps walks, keeping their order. Each starts
// from the footprint's top-left cell, and direction -1 stands for staying.
std::vector<neighbour_t> approach_records(const unit::unit_t& unit,
                                          const std::vector<approach_candidate_t>& candidates) {
    const stratum::implement_t* floor = unit.system != nullptr ? floor_grid(*unit.system) : nullptr;
    std::vector<neighbour_t> cells;
    cells.reserve(candidates.size());
    for (const approach_candidate_t& c : candidates) {
        cells.emplace_back(horizontal_t<std::int32_t>{unit.footprint.x0, unit.footprint.y0}, c.dir,
                           floor);
    }
    return cells;
}

}  // namespace

bool approach_candidate_less(const approach_candidate_t& a, const approach_candidate_t& b) {
    // Compared before the distances, so a blocked step is tried after each unblocked candidate,
    // even one that leads away from the target.
    if (a.blocked != b.blocked) {
        return a.blocked < b.blocked;
    }
    if (a.primary != b.primary) {
        return a.primary < b.primary;
    }
    // With equal primary distance 2, a step with taxicab distance 3 is tried before one with 4.
    // Outside rooms primary equals taxicab, so this test never decides there.
    if (a.taxicab != b.taxicab) {
        return a.taxicab < b.taxicab;
    }
    // The direction is left out of the order on purpose of ties: two candidates equal in the four
    // keys compare as equal, and the stable sort keeps their shuffled order.
    return approach_float_order(a.euclid, b.euclid) < 0;
}

std::vector<approach_candidate_t> approach_candidates(unit::unit_t& unit, bool must_move,
                                                      std::int32_t avoid_objects,
                                                      const h_rect_t<std::int32_t>& target) {
    state_t* system = unit.system;
    const stratum::implement_t* floor = system != nullptr ? floor_grid(*system) : nullptr;
    const stratum::point_t tc = stratum::rect_center(target);
    const stratum::point_t uc = stratum::rect_center(unit.footprint);
    // The top-left cell alone decides whether the whole footprint counts as in a room; -1 means
    // outside rooms and switches both the distance measure and the set of directions.
    const std::int32_t room = room_of_cell(floor, unit.footprint.x0, unit.footprint.y0);

    std::vector<approach_candidate_t> candidates;
    if (!must_move) {
        const std::int32_t taxicab = footprint_taxicab_distance(target, unit.footprint);
        candidates.push_back({approach_distance(tc, uc), taxicab,
                              room != -1 ? footprint_distance(target, unit.footprint) : taxicab, 0,
                              -1});
    }
    // An index rather than an iterator, because the pushes below may reallocate the vector. It is
    // 1 with the stay candidate and 0 without.
    const auto first_direction = static_cast<std::ptrdiff_t>(candidates.size());
    // Worked out once before the loop. The tests run left to right, so a missing system is never
    // asked for its objects, and an empty object list saves the eight rectangle lookups.
    const bool shun =
        room != -1 && avoid_objects == 1 && system != nullptr && !system->kind1015_cells().empty();
    for (std::int32_t d = 0; d < 8; ++d) {
        if (room == -1 && d % 2 != 0) {
            continue;
        }
        const h_rect_t<std::int32_t> r = picker_moved_rect(unit.footprint, d);
        const horizontal_t<std::int32_t> step = stratum::direction_offset(d);
        // The centre moves in floats while the rectangle above saturates in int32, so near the
        // int32 limits the two need not describe the same place.
        const stratum::point_t moved{uc.x + static_cast<float>(step.x),
                                     uc.y + static_cast<float>(step.y)};
        const std::int32_t taxicab = footprint_taxicab_distance(target, r);
        const std::int32_t primary = room != -1 ? footprint_distance(target, r) : taxicab;
        const std::int32_t blocked = shun && system->rect_has_kind1015_object(r) ? 1 : 0;
        candidates.push_back({approach_distance(tc, moved), taxicab, primary, blocked, d});
    }
    // The span leaves the stay candidate out of the shuffle. It keeps index 0 and therefore wins a
    // full tie against a direction in the stable sort.
    std::span<approach_candidate_t> directions(candidates.begin() + first_direction,
                                               candidates.end());
    // Must come before the sort: shuffling afterwards would destroy the ranking, and leaving it
    // out would settle ties by direction number.
    shuffle_with_stream(ai_of(unit)->stream[0], directions);
    std::stable_sort(candidates.begin(), candidates.end(), approach_candidate_less);
    return candidates;
}

bool approach_rect(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                   bool must_move, std::int32_t avoid_objects,
                   const h_rect_t<std::int32_t>& target) {
    const std::vector<approach_candidate_t> candidates =
        approach_candidates(unit, must_move, avoid_objects, target);
    // An approach forgets the entrance being headed for. A caller that wants to keep one has to
    // set entry_target again after this returns.
    ai_of(unit)->entry_target = approach_no_entry;
    return try_steps(orders, unit, situation, avoid_objects, approach_records(unit, candidates),
                     situation == 2 ? 3 : 0) != 0;
}

bool approach_cell(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                   bool must_move, std::int32_t avoid_objects, horizontal_t<std::int32_t> cell) {
    // A cell becomes a rectangle one wide and one high, so the same scoring serves both kinds of
    // target.
    return approach_rect(orders, unit, situation, must_move, avoid_objects, picker_cell_rect(cell));
}

// Scores the eight directions without asking whether they can be stepped; outside rooms the odd
// ones are scored too, unlike in approach_candidates.
std::vector<float> flight_scores(unit::unit_t& unit, std::span<const stratum::point_t> points) {
    const stratum::implement_t* floor = unit.system != nullptr ? floor_grid(*unit.system) : nullptr;
    const bool in_room = room_of_cell(floor, unit.footprint.x0, unit.footprint.y0) != -1;
    const stratum::point_t c = stratum::rect_center(unit.footprint);
    // The start value lies below any real distance, so the first numeric one replaces it. A NaN
    // distance fails the > test and leaves the score as it was.
    std::vector<float> scores(8, std::numeric_limits<float>::lowest());
    for (const stratum::point_t& p : points) {
        for (std::int32_t d = 0; d < 8; ++d) {
            const horizontal_t<std::int32_t> step = stratum::direction_offset(d);
            const float dx = std::fabs(c.x + static_cast<float>(step.x) - p.x);
            const float dy = std::fabs(c.y + static_cast<float>(step.y) - p.y);
            // From centre (5, 5) a step of (1, 0) against a point at (2, 4) gives dx 4 and dy 1: 4
            // in a room, 5 outside.
            const float distance = in_room ? std::max(dx, dy) : dx + dy;
            if (distance > scores[static_cast<std::size_t>(d)]) {
                scores[static_cast<std::size_t>(d)] = distance;
            }
        }
    }
    return scores;
}

bool flee_points(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                 std::span<const stratum::point_t> points) {
    if (points.empty()) {
        return false;
    }
    const std::vector<float> scores = flight_scores(unit, points);
    struct flight_t {
        std::int32_t dir;
        float score;
    };
    // The direction travels with its score, because the shuffle and the sort both lose the
    // original index.
    std::vector<flight_t> flights;
    for (std::int32_t d = 0; d < 8; ++d) {
        flights.push_back({d, scores[static_cast<std::size_t>(d)]});
    }
    shuffle_with_stream(ai_of(unit)->stream[0], flights);
    // Testing for > 0 turns the order around, largest distance first. It would also put NaN first,
    // but flight_scores never stores one.
    std::stable_sort(flights.begin(), flights.end(), [](const flight_t& a, const flight_t& b) {
        return approach_float_order(a.score, b.score) > 0;
    });
    ai_of(unit)->entry_target = approach_no_entry;
    const stratum::implement_t* floor = unit.system != nullptr ? floor_grid(*unit.system) : nullptr;
    std::vector<neighbour_t> cells;
    // There is no stay record here, so a unit that cannot be stepped in any direction gets false
    // instead of counting as settled.
    for (const flight_t& f : flights) {
        cells.emplace_back(horizontal_t<std::int32_t>{unit.footprint.x0, unit.footprint.y0}, f.dir,
                           floor);
    }
    return try_steps(orders, unit, situation, 0, cells, situation == 2 ? 3 : 0) != 0;
}

bool flee_party(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                const unit::unit_t& pursuer) {
    // The pursuer is put in first, so the list is never empty and the early false of flee_points
    // cannot come from here.
    std::vector<stratum::point_t> points{stratum::rect_center(pursuer.footprint)};
    if (unit.system != nullptr) {
        for (const auto& [key, member] : unit.system->chain_map) {
            // The chain holds weak references; a member that no longer exists is passed over.
            if (const std::shared_ptr<unit::unit_t> live = member.lock()) {
                points.push_back(stratum::rect_center(live->footprint));
            }
        }
    }
    return flee_points(orders, unit, situation, points);
}

std::vector<std::int32_t> entrance_cells(const state_t& system, std::int32_t entrance) {
    const stratum::implement_t* floor = floor_grid(system);
    std::vector<std::int32_t> cells;
    if (floor == nullptr) {
        // Without a floor the answer is an empty list, which both entrance functions treat as
        // failure before they ask the floor for its width.
        return cells;
    }
    // A doorway beyond the floor would be approached as the unset cell, whose
    // distances overflow: such cells are left out.
    for (const std::int32_t cell : floor->room_doorways(entrance)) {
        if (cell >= 0 && cell < floor->cell_count()) {
            cells.push_back(cell);
        }
    }
    return cells;
}

std::int32_t choose_entrance_cell(unit::unit_t& unit, const std::vector<std::int32_t>& cells) {
    ai_t& ai = *ai_of(unit);
    const auto goal = static_cast<std::int32_t>(ai.entry_target);
    // Keeps the goal from one decision to the next, and without a random draw. The binary search
    // relies on the cells being ascending.
    if (ai.entry_target != approach_no_entry &&
        std::binary_search(cells.begin(), cells.end(), goal)) {
        return goal;
    }
    ai.entry_target = approach_no_entry;
    if (!ai.recent_entries.empty()) {
        std::vector<std::int32_t> shuffled = cells;
        shuffle_with_stream(ai.stream[0], shuffled);
        // The age is the index in recent_entries, and an unlisted cell gets the largest int64.
        // With recent entries {12, 7} and cells {7, 12, 30} the ages are 1, 0 and the maximum, so
        // 30 is chosen; without 30 it would be 7.
        const auto age = [&ai](std::int32_t cell) {
            const auto at = std::find(ai.recent_entries.begin(), ai.recent_entries.end(), cell);
            return at == ai.recent_entries.end()
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(at - ai.recent_entries.begin());
        };
        // Needs at least one cell; both callers of the cell list return before this when it is
        // empty.
        std::int32_t best = shuffled.front();
        std::int64_t best_age = age(best);
        for (const std::int32_t cell : shuffled) {
            const std::int64_t a = age(cell);
            // Strictly greater, so among equal ages the first in shuffled order stays and the
            // shuffle decides.
            if (a > best_age) {
                best = cell;
                best_age = a;
            }
        }
        return best;
    }
    // A single cell needs no draw, so stream 0 does not advance for it.
    if (cells.size() == 1) {
        return cells.front();
    }
    const auto k = ai.stream[0].uniform_below(static_cast<std::uint32_t>(cells.size()));
    return cells[k];
}

bool head_for_entrance(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                       std::int32_t entrance) {
    if (unit.system == nullptr) {
        return false;
    }
    const std::vector<std::int32_t> cells = entrance_cells(*unit.system, entrance);
    if (cells.empty()) {
        return false;
    }
    // Chosen before approach_cell runs, because that call clears the entry_target this choice
    // reads.
    const std::int32_t goal = choose_entrance_cell(unit, cells);
    // The floor needs no null test: a non-empty cell list already proves there is one.
    const std::int32_t width = floor_grid(*unit.system)->width();
    // A cell index is unpacked row by row: with width 40, cell 125 is x = 5, y = 3. The same width
    // must be used for both parts.
    const bool result =
        approach_cell(orders, unit, situation, false, 1, {goal % width, goal / width});
    // Written back even when no step was possible, so the next decision tries the same entrance
    // again.
    ai_of(unit)->entry_target = static_cast<std::uint32_t>(goal);
    return result;
}

bool escape_by_entrance(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                        std::int32_t entrance, const unit::unit_t& pursuer) {
    if (unit.system == nullptr) {
        return false;
    }
    const std::vector<std::int32_t> cells = entrance_cells(*unit.system, entrance);
    if (cells.empty()) {
        return false;
    }
    const std::int32_t width = floor_grid(*unit.system)->width();
    const stratum::point_t a = stratum::rect_center(unit.footprint);
    const stratum::point_t b = stratum::rect_center(pursuer.footprint);
    // Squares are enough, since the distances are only compared with each other.
    const auto squared = [](stratum::point_t p, float x, float y) {
        const float dx = p.x - x;
        const float dy = p.y - y;
        return dx * dx + dy * dy;
    };
    float best = std::numeric_limits<float>::max();
    std::int32_t chosen = -1;
    for (const std::int32_t cell : cells) {
        const auto x = static_cast<float>(cell % width);
        const auto y = static_cast<float>(cell / width);
        const float da = squared(a, x, y);
        const float db = squared(b, x, y);
        // An entrance as near to the pursuer as to the unit is refused: 4 against 4 fails, 4
        // against 9 passes. Among those that pass, the first of equally near cells stays chosen.
        if (da < best && da < db) {
            best = da;
            chosen = cell;
        }
    }
    // Nothing was approached yet, so on this path entry_target keeps its old value.
    if (chosen == -1) {
        return false;
    }
    const bool result =
        approach_cell(orders, unit, situation, false, 0, {chosen % width, chosen / width});
    ai_of(unit)->entry_target = static_cast<std::uint32_t>(chosen);
    return result;
}

std::vector<std::int32_t> route_blocking_cells(state_t& system) {
    return system.kind1015_cells();
}

}  // namespace tavrin::battle::logic
