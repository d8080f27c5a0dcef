/*
 * Chooses and orders a single step towards a target rectangle, trading distance against the number
 * of units that could strike the mover on arrival. approach_guarded collects the neighbouring
 * positions that fit, has their threats counted, shuffles and sorts them, and orders the first
 * step that is accepted. If none is, control falls through to a passage cell on the route, then
 * the route's next cell, then the plain approach. The threat count works by moving the unit's real
 * footprint, so that shared state must be restored before anything else reads it. The guarded part
 * also needs the unit's AI state for its random stream.
 */
#include "battle/rules/logic/ai/guarded.h"

#include <algorithm>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "battle/rules/logic/ai/approach.h"
#include "battle/rules/logic/ai/approach_shared.h"
#include "battle/rules/logic/ai/stepping.h"
#include "battle/rules/shared/area.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/cell.h"
#include "field/floor/implement.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

using guarded_rect_t = h_rect_t<std::int32_t>;

constexpr std::uint32_t guarded_no_entry = 0xFFFFFFFFu;

// The ends are exclusive, so {3, 3, 4, 4} holds only the cell (3, 3).
bool guarded_holds_cell(const guarded_rect_t& r, std::int32_t x, std::int32_t y) {
    return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}

// Puts the mover's footprint back however the threat count ends.
class guarded_footprint_guard_t {
public:
    // The saved rectangle is a copy while the unit is held by reference, so the unit must outlive
    // the guard. Copying the guard is forbidden because a second one would write the footprint
    // back again at a later time.
    explicit guarded_footprint_guard_t(unit::unit_t& unit) : unit_(unit), saved_(unit.footprint) {}
    ~guarded_footprint_guard_t() { unit_.footprint = saved_; }
    guarded_footprint_guard_t(const guarded_footprint_guard_t&) = delete;
    guarded_footprint_guard_t& operator=(const guarded_footprint_guard_t&) = delete;

private:
    unit::unit_t& unit_;
    guarded_rect_t saved_;
};

// Step 3: for every other unit, in serial order, that is not record-flagged,
// has a basic-attack record and perceives the mover where it stands, one
// threat on each candidate cell its basic attack reaches.
void guarded_count_threats(unit::unit_t& unit, std::vector<guarded_candidate_t>& candidates) {
    // The list holds shared pointers, which keeps the units alive and the walk independent of the
    // system's map during the calls below.
    std::vector<std::shared_ptr<unit::unit_t>> others;
    for (const auto& [serial, other] : unit.system->units) {
        if (other != nullptr && other.get() != &unit) {
            others.push_back(other);
        }
    }
    const guarded_footprint_guard_t restore(unit);
    // Taken before any move, since each candidate's size and each perception test are based on the
    // true position.
    const guarded_rect_t own = unit.footprint;
    for (const std::shared_ptr<unit::unit_t>& u : others) {
        const info::skillinf_t* skill = u->basic_attack().record;
        if (u->is_record_flagged() || skill == nullptr) {
            continue;
        }
        // The candidate loop of the previous unit leaves the footprint on the last candidate.
        // Without this reset, perception would be judged from there and not from where the mover
        // stands.
        unit.footprint = own;
        if (!is_perceivable(*u, unit, perception_kind_of(skill))) {
            continue;
        }
        const area_t cells = basic_attack_area(*u);
        const bool line = line_flag_of(skill);
        for (guarded_candidate_t& c : candidates) {
            // Keeps the mover's size and shifts its corner: a footprint {4, 4, 6, 6} tried at (5,
            // 4) becomes {5, 4, 7, 6}. The sum is made in 64 bits and saturated, so extreme
            // coordinates do not wrap.
            unit.footprint = {
                c.x, c.y,
                data::saturate_to_int32(std::int64_t{c.x} + (own.x1 - std::int64_t{own.x0})),
                data::saturate_to_int32(std::int64_t{c.y} + (own.y1 - std::int64_t{own.y0}))};
            if (reaches_in_line(*u, unit.footprint, line, cells)) {
                ++c.threats;
            }
        }
    }
}

// A null floor or an index outside it gives false, so callers may divide by the floor's width once
// this has returned true.
bool guarded_is_passage(const stratum::implement_t* floor, std::int32_t cell) {
    if (floor == nullptr || cell < 0 || cell >= floor->cell_count()) {
        return false;
    }
    const std::int32_t x = cell % floor->width();
    const std::int32_t y = cell / floor->width();
    const stratum::cell_t& c = floor_cell(floor, x, y);
    return c.kind() != stratum::cell_kind::wall && c.room() < 1;
}

}  // namespace

// Take A with primary 2, taxicab 3 and 1 threat, and B with primary 2, taxicab 4 and none. The
// player's side puts B first, the others A. Full equality gives false both ways, which the sort
// requires and which leaves ties in their existing order.
bool guarded_candidate_less(const guarded_candidate_t& a, const guarded_candidate_t& b,
                            bool player_side) {
    if (a.primary != b.primary) {
        return a.primary < b.primary;
    }
    if (player_side) {
        return a.threats != b.threats ? a.threats < b.threats : a.taxicab < b.taxicab;
    }
    return a.taxicab != b.taxicab ? a.taxicab < b.taxicab : a.threats < b.threats;
}

// With own 5 and target 8, the route {5, 6, 7, 8} gives 6, and so does {8, 7, 6, 5} stored in
// reverse. A route {6, 7} without its ends gives 6 directly. For neighbouring cells, {5, 8} gives
// the target cell itself.
std::int32_t route_next_cell(const stratum::route_result_t& route, std::int32_t own,
                             std::int32_t target) {
    if (!route.found || route.cells.size() < 2) {
        return -1;
    }
    const auto is_end = [own, target](std::int32_t c) { return c == own || c == target; };
    if (route.reversed) {
        const std::int32_t last = route.cells.back();
        return is_end(last) ? route.cells[route.cells.size() - 2] : last;
    }
    // Stored start first: the first cell is the unit's own, so the next one
    // is the same rule read from the other end.
    const std::int32_t first = route.cells.front();
    return is_end(first) ? route.cells[1] : first;
}

std::int32_t approach_guarded(act::order_list_t& orders, unit::unit_t& unit, std::int32_t situation,
                              bool must_move, bool no_fallback, bool guarded, std::int32_t room,
                              const h_rect_t<std::int32_t>& target, bool* found_blocker,
                              meddler_record_t* meddlers, guarded_trace_t* trace) {
    if (found_blocker != nullptr) {
        *found_blocker = false;
    }
    if (unit.system == nullptr) {
        return 0;
    }
    state_t& system = *unit.system;
    const stratum::implement_t* floor = floor_grid(system);
    const std::int32_t target_cell = cell_index_of(floor, target.x0, target.y0);
    const std::int32_t move_mode = situation == 2 ? 3 : 0;
    const std::int32_t place_mode = situation == 2 ? 3 : 0;
    // Notes the stage on the way out. The return for a unit without a system happens earlier, so
    // there the trace keeps what the caller put in it.
    const auto finish = [trace](const char* stage, std::int32_t result) {
        if (trace != nullptr) {
            trace->stage = stage;
        }
        return result;
    };

    if (guarded) {
        std::vector<guarded_candidate_t> candidates;
        const guarded_rect_t own = unit.footprint;
        const std::int32_t own_taxicab = footprint_taxicab_distance(target, own);
        // Staying is an option only when no move is demanded. It has to be the first entry,
        // because the shuffle below recognises it by that place.
        if (!must_move) {
            candidates.push_back({0, own_taxicab,
                                  room != -1 ? footprint_distance(target, own) : own_taxicab,
                                  own.x0, own.y0, -1});
        }
        // The key is set before the fit test so that what the test records in `meddlers` belongs
        // to this direction. note_plan later looks the entries up by direction.
        const auto fits = [&](std::int32_t d, const guarded_rect_t& r) {
            if (meddlers != nullptr) {
                meddlers->key = d;
            }
            return fits_at(unit, place_mode, {r.x0, r.y0}, meddlers);
        };
        const auto add = [&](std::int32_t d, const guarded_rect_t& r) {
            const std::int32_t taxicab = footprint_taxicab_distance(target, r);
            candidates.push_back(
                {0, taxicab, room != -1 ? footprint_distance(target, r) : taxicab, r.x0, r.y0, d});
        };
        const info::skillinf_t* basic = unit.basic_attack().record;
        // Here a direction that does not fit is examined further: if the floor itself is open and
        // a unit stands there within reach of the basic attack, the direction counts as
        // attackable.
        if (room == -1 && must_move && no_fallback && basic != nullptr) {
            std::set<std::int32_t> attackable;
            for (const std::int32_t d : {0, 2, 4, 6}) {
                const guarded_rect_t r = picker_moved_rect(own, d);
                if (fits(d, r)) {
                    add(d, r);
                    continue;
                }
                // Closed floor means the step fails for a reason other than a unit, so there is
                // nobody to look for.
                if (!footprint_open(floor, r)) {
                    continue;
                }
                for (const auto& [serial, other] : system.units) {
                    if (other == nullptr || other.get() == &unit ||
                        !guarded_holds_cell(other->footprint, r.x0, r.y0)) {
                        continue;
                    }
                    const info::skillinf_t copy = *basic;
                    if (skill_reaches(unit, *other, &copy, d)) {
                        attackable.insert(d);
                        break;
                    }
                }
            }
            if (!attackable.empty()) {
                // With somebody to attack, only steps that truly shorten the way survive. At an
                // own distance of 5, a candidate at 4 stays and those at 5 or 6 go. Outside rooms
                // `primary` is the taxicab distance, so the two values are comparable.
                std::erase_if(candidates, [own_taxicab](const guarded_candidate_t& c) {
                    return c.primary >= own_taxicab;
                });
                if (found_blocker != nullptr) {
                    *found_blocker = true;
                }
            }
        } else {
            for (std::int32_t d = 0; d < 8; ++d) {
                // Outside rooms the odd directions are left out, so only 0, 2, 4 and 6 are tried.
                if (room == -1 && d % 2 != 0) {
                    continue;
                }
                const guarded_rect_t r = picker_moved_rect(own, d);
                if (fits(d, r)) {
                    add(d, r);
                }
            }
        }
        // A lone candidate has no rival to be ranked against, so the costly count is skipped and
        // its threats stay 0.
        if (candidates.size() >= 2) {
            guarded_count_threats(unit, candidates);
        }
        // The stay candidate (when still listed) stays first, unshuffled.
        const std::ptrdiff_t stay_end = !candidates.empty() && candidates.front().dir == -1 ? 1 : 0;
        std::span<guarded_candidate_t> directions(candidates.begin() + stay_end, candidates.end());
        // Shuffling before a stable sort makes the choice among equally ranked directions random.
        // Staying is kept out of the shuffle and so wins any full tie against a step. An unstable
        // sort would break both effects.
        shuffle_with_stream(ai_of(unit)->stream[0], directions);
        const bool player_side = unit.side.ally != 0;
        std::stable_sort(candidates.begin(), candidates.end(),
                         [player_side](const guarded_candidate_t& a, const guarded_candidate_t& b) {
                             return guarded_candidate_less(a, b, player_side);
                         });
        // Cleared before the steps are tried, so the old entry target is gone even if all of them
        // fail.
        ai_of(unit)->entry_target = guarded_no_entry;
        if (trace != nullptr) {
            trace->candidates = candidates;
        }
        for (const guarded_candidate_t& c : candidates) {
            // Candidates ranked behind staying are never tried, and the fallbacks below are not
            // reached either.
            if (c.dir == -1) {
                return finish("stay", -1);
            }
            // A refused step is not final: the loop moves on to the next best candidate, and
            // running out of them leads to the fallbacks.
            if (can_step(unit, c.dir, move_mode) &&
                step_unit(orders, unit, situation, 0, c.dir, false)) {
                return finish("step", 1);
            }
        }
    }

    const std::int32_t own_cell = cell_index_of(floor, unit.footprint.x0, unit.footprint.y0);
    const std::vector<std::int32_t> blocking = route_blocking_cells(system);
    // Only a unit inside a room whose target lies elsewhere looks for a passage first.
    if (room != -1 && system.floor != nullptr &&
        room_of_cell(floor, target.x0, target.y0) != room) {
        const stratum::route_result_t between =
            stratum::route_cells(*system.floor, own_cell, target_cell, blocking);
        for (const std::int32_t cell : between.cells) {
            // The unit's own cell is skipped because approaching it would lead nowhere. On a route
            // 10, 11, 12 with 11 inside the room and 12 a passage, the cell tried is 12.
            if (cell == own_cell || !guarded_is_passage(floor, cell)) {
                continue;
            }
            const horizontal_t<std::int32_t> at{cell % floor->width(), cell / floor->width()};
            if (approach_cell(orders, unit, situation, must_move, 0, at)) {
                return finish("passage", 1);
            }
            // Only the first passage cell on the route gets a try. If approaching it fails,
            // control goes on to the route's next cell.
            break;
        }
    }
    if (system.floor != nullptr && floor != nullptr) {
        const std::int32_t next =
            route_next_cell(stratum::route_between(*system.floor, own_cell, target_cell, blocking),
                            own_cell, target_cell);
        // A failed route gives -1 and is filtered out here. Cells are numbered row by row, so on a
        // floor 10 wide the cell 25 is (5, 2).
        if (next >= 0 && next < floor->cell_count()) {
            const horizontal_t<std::int32_t> at{next % floor->width(), next / floor->width()};
            if (approach_cell(orders, unit, situation, must_move, 0, at)) {
                return finish("route", 1);
            }
        }
    }
    if (!no_fallback) {
        return finish("approach",
                      approach_rect(orders, unit, situation, must_move, 0, target) ? 1 : 0);
    }
    return finish("none", 0);
}

std::int32_t approach_unit_guarded(act::order_list_t& orders, unit::unit_t& unit,
                                   std::int32_t situation, bool must_move, bool no_fallback,
                                   bool guarded, std::int32_t room, const unit::unit_t& target,
                                   bool* found_blocker, meddler_record_t* meddlers) {
    // A copy keeps the goal fixed while approach_guarded moves footprints and issues orders.
    const h_rect_t<std::int32_t> rect = target.footprint;
    return approach_guarded(orders, unit, situation, must_move, no_fallback, guarded, room, rect,
                            found_blocker, meddlers);
}

}  // namespace tavrin::battle::logic
