/*
 * Answers whether a footprint fits at a place, whether a step is allowed and where a blocked step
 * slides to. placement_test is the core: it checks the floor first, then looks for a blocking unit
 * by the rules of the mode. can_step_to picks the mode and adds the corner check for diagonals,
 * and slide_direction tries the requested facing before it tests turned ones. The free-cell
 * functions instead build a query and leave the search to find_adjacent_free_cell. Footprints are
 * never changed here: callers get a verdict, a facing or a cell and make the move themselves.
 */
#include "battle/rules/shared/placement.h"

#include <cmath>
#include <numbers>

#include "base/math/math_helpers.h"
#include "base/math/wrapping.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "field/floor/direction.h"
#include "field/floor/implement.h"
#include "field/floor/passage_test.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using place_rect_t = h_rect_t<std::int32_t>;

bool is_companion(const unit::unit_t& u) {
    return (u.side.ally & unit::side_t::ally_valet) != 0;
}

// The logic state's turn-end-seen flag and the acted byte, read without
// making a state (a fresh one has both clear).
bool turn_end_seen(const unit::unit_t& u) {
    // The first state present decides alone: a clear flag in ai is the answer even when pc or log
    // exist too.
    if (u.ai != nullptr) {
        return u.ai->flag_b;
    }
    if (u.pc != nullptr) {
        return u.pc->flag_b;
    }
    return u.log != nullptr && u.log->flag_b;
}

bool has_acted(const unit::unit_t& u) {
    return u.ai != nullptr && u.ai->acted;
}

// Whether a's formation place orders before b's: a clear flag before a set
// one, else the smaller rank. A unit without a place orders before nobody.
bool ranks_before(const state_t& battle, const unit::unit_t& a, const unit::unit_t& b) {
    const auto ia = battle.formation.find(static_cast<std::int32_t>(a.serial));
    const auto ib = battle.formation.find(static_cast<std::int32_t>(b.serial));
    if (ia == battle.formation.end() || ib == battle.formation.end()) {
        return false;
    }
    // The flag outweighs the rank: a clear flag with rank 5 orders before a set flag with rank 1.
    // Equal flag and rank order neither way.
    if (ia->second.flag != ib->second.flag) {
        return !ia->second.flag;
    }
    return ia->second.rank < ib->second.rank;
}

bool lets_pass(unit::unit_t& mover, unit::unit_t& u) {
    if (!is_companion(u) || mover.side.ally == 0 || mover.battle_state == nullptr) {
        return false;
    }
    battle_hooks_t* hooks = mover.battle_state->hooks();
    // Without a battle hook to ask, the companion counts as unable to move and blocks.
    if (hooks == nullptr || !hooks->may_move || !hooks->may_move(u)) {
        return false;
    }
    // The order is strict, so of two companions at most one can pass through the other.
    return !turn_end_seen(u) && !has_acted(u) && ranks_before(*mover.battle_state, mover, u);
}

bool mover_passes_flagged(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->flags_f() & 0x80) != 0;
}

place_rect_t moved_rect(const place_rect_t& r, std::int32_t d) {
    // Both corners move by the same step, so the size of the footprint is kept.
    const cell_pos_t step = stratum::direction_offset(d);
    return {wrapping_add(r.x0, step.x), wrapping_add(r.y0, step.y), wrapping_add(r.x1, step.x),
            wrapping_add(r.y1, step.y)};
}

// (d + n) wrapped into 0..7.
std::int32_t turned(std::int32_t d, std::int32_t n) {
    // The sum is taken in 64 bits so that it cannot overflow, and the second modulo repairs
    // negative remainders: d = 0 and n = -1 give -1, then 7.
    return static_cast<std::int32_t>(((std::int64_t{d} + n) % 8 + 8) % 8);
}

// The angle wrapped into [-pi, pi).
float around_zero(float a) {
    const float pi = std::numbers::pi_v<float>;
    // Shifting by pi before and after the wrap centres the range on zero: 3/2 pi becomes -1/2 pi.
    return angle_period.wrap(a + pi) - pi;
}

bool passage_cell(const unit::unit_t& unit, std::int32_t x, std::int32_t y) {
    const stratum::implement_t* floor =
        unit.battle_state != nullptr ? floor_grid(*unit.battle_state) : nullptr;
    return floor != nullptr && stratum::is_passage_at(*floor, {x, y});
}

}  // namespace

void meddler_record_t::insert(const std::shared_ptr<unit::unit_t>& unit) {
    if (units == nullptr) {
        units = std::make_unique<units_t>(8);
        units->max_load_factor(1.0f);
    }
    // The map allows equal keys and nothing looks for an earlier entry, so a unit that blocks two
    // tests is stored twice.
    units->emplace(key.value_or(-1), unit);
}

state_t::unit_map_t::const_iterator find_blocking_unit(
    const state_t::unit_map_t& units, unit::unit_t& mover, const place_rect_t& rect,
    const std::function<bool(const unit::unit_t&)>& obstacle) {
    for (auto it = units.begin(); it != units.end(); ++it) {
        unit::unit_t* u = it->second.get();
        // lets_pass runs before the overlap test, so the may_move hook can be asked about
        // companions that are nowhere near rect.
        if (u == nullptr || u == &mover || lets_pass(mover, *u)) {
            continue;
        }
        // The obstacle filter is called only for units that overlap rect.
        if (rects_overlap(u->footprint, rect) && (!obstacle || obstacle(*u))) {
            return it;
        }
    }
    return units.end();
}

bool placement_test(unit::unit_t& unit, std::int32_t mode, const place_rect_t& rect,
                    meddler_record_t* meddlers) {
    if (unit.battle_state == nullptr || !footprint_open(floor_grid(*unit.battle_state), rect)) {
        return false;
    }
    if (mode == 2) {
        return true;
    }
    const state_t::unit_map_t& units = unit.battle_state->units;
    std::shared_ptr<unit::unit_t> blocker;
    // Mode 0 for a unit off the party takes the other branch, where no companion is let through.
    if (mode == 0 && unit.side.ally != 0) {
        const auto found = find_blocking_unit(units, unit, rect);
        if (found != units.end()) {
            blocker = found->second;
        }
    } else {
        // In mode 1 flagged units block even a mover whose record has the bit that lets it pass
        // them.
        const bool passes_flagged = mode != 1 && mover_passes_flagged(unit);
        for (const auto& [serial, u] : units) {
            if (u == nullptr || u.get() == &unit) {
                continue;
            }
            if (mode == 1 && is_companion(*u) && u->hug_state() == 0) {
                continue;
            }
            if (passes_flagged && is_flagged_unit(*u)) {
                continue;
            }
            if (rects_overlap(u->footprint, rect)) {
                // The walk stops at the first overlap, so at most one unit per test can reach
                // meddlers even if several stand in rect.
                blocker = u;
                break;
            }
        }
    }
    if (blocker == nullptr) {
        return true;
    }
    // Recording does not change the verdict; the placement fails either way.
    if (meddlers != nullptr && blocker->is_in_special_state() && !is_flagged_unit(*blocker)) {
        meddlers->insert(blocker);
    }
    return false;
}

bool fits_at(unit::unit_t& unit, std::int32_t mode, horizontal_t<std::int32_t> cell,
             meddler_record_t* meddlers) {
    const place_rect_t& f = unit.footprint;
    // The corner differences carry the size over: a footprint with x from 4 to 5 placed at cell x
    // 10 gets x from 10 to 11.
    const place_rect_t at{cell.x, cell.y, wrapping_add(cell.x, wrapping_sub(f.x1, f.x0)),
                          wrapping_add(cell.y, wrapping_sub(f.y1, f.y0))};
    return placement_test(unit, mode, at, meddlers);
}

bool can_step_to(unit::unit_t& unit, const place_rect_t& dest, std::int32_t facing,
                 std::int32_t move_mode) {
    std::int32_t mode = 0;
    // Move mode 3 is checked first, so it overrides the player's own mode as well.
    if (move_mode == 3) {
        mode = 3;
    } else if ((unit.side.ally & unit::side_t::ally_player) != 0) {
        mode = 1;
    }
    if (!placement_test(unit, mode, dest, nullptr)) {
        return false;
    }
    // Even facings are straight steps and have no corners to squeeze past.
    if (facing % 2 == 0) {
        return true;
    }
    // placement_test fails without a battle, so battle_state is non-null by now. The two side
    // footprints are tested against the floor alone: for facing 1 these are the steps 0 and 2, and
    // a unit standing there does not stop the diagonal.
    const stratum::implement_t* floor = floor_grid(*unit.battle_state);
    return footprint_open(floor, moved_rect(unit.footprint, turned(facing, -1))) &&
           footprint_open(floor, moved_rect(unit.footprint, turned(facing, 1)));
}

bool can_step(unit::unit_t& unit, std::int32_t facing, std::int32_t move_mode) {
    return can_step_to(unit, moved_footprint(unit, facing), facing, move_mode);
}

place_rect_t moved_footprint(const unit::unit_t& unit, std::int32_t d) {
    return moved_rect(unit.footprint, d);
}

std::int32_t slide_turn(float angle, std::int32_t facing, unit::unit_t& unit, std::int32_t n) {
    // A facing outside 0..7 has no angle: nothing to turn.
    if (std::isnan(angle) || facing < 0 || facing > 7) {
        return -1;
    }
    const float tau = 2.0f * std::numbers::pi_v<float>;
    float input = around_zero(angle);
    const float own = around_zero(static_cast<float>(facing) * tau * 0.125f);
    // Lifts the input to at least the facing's angle; the wrap after the subtraction then yields
    // the shorter signed turn. Facing 0 with angle 6.0 gives about -0.28, so the turn goes the
    // negative way, and n = 2 leads to facing 6.
    if (input < own) {
        input += tau;
    }
    const float difference = around_zero(input - own);
    if (std::fabs(difference) <= 0.017453292f) {
        return -1;
    }
    const std::int32_t to = turned(facing, difference >= 0.0f ? n : -n);
    // No corner check is made. slide_direction passes n = 2 for straight facings and n = 1 for
    // diagonals, so its turned facing is always a straight one.
    return placement_test(unit, 1, moved_footprint(unit, to), nullptr) ? to : -1;
}

std::int32_t slide_direction(unit::unit_t& unit, std::int32_t facing, float angle) {
    if (facing < 0 || facing > 7 || unit.battle_state == nullptr) {
        return -1;
    }
    if (can_step(unit, facing, 1)) {
        return facing;
    }
    const place_rect_t ahead = moved_footprint(unit, facing);
    // A unit ahead that is not a companion stops the step altogether; sliding is tried only when
    // something else blocked it.
    for (const auto& [serial, u] : unit.battle_state->units) {
        if (u != nullptr && u.get() != &unit && !is_companion(*u) &&
            rects_overlap(u->footprint, ahead)) {
            return -1;
        }
    }
    // A straight step can only slide a quarter turn, to the side the input angle leans to.
    if (facing % 2 == 0) {
        return slide_turn(angle, facing, unit, 2);
    }
    const std::int32_t plus = turned(facing, 1);
    const std::int32_t minus = turned(facing, -1);
    const bool p_plus = placement_test(unit, 1, moved_footprint(unit, plus), nullptr);
    const bool p_minus = placement_test(unit, 1, moved_footprint(unit, minus), nullptr);
    if (!p_plus && !p_minus) {
        return -1;
    }
    // With just one side open the angle is ignored and that side is taken.
    if (!p_plus) {
        return can_step(unit, minus, 0) ? minus : -1;
    }
    if (!p_minus) {
        return can_step(unit, plus, 0) ? plus : -1;
    }
    // Both sides are open but the diagonal is not, as at an outer corner. Since both turned steps
    // have passed the same test, -1 here means that the angle is NaN or too close to the diagonal
    // to favour a side.
    const std::int32_t slid = slide_turn(angle, facing, unit, 1);
    if (slid != -1) {
        return slid;
    }
    // The tie-break below compares single cells, so it applies only to units with a footprint of
    // at most 1.
    if (unit.record == nullptr || unit.record->footprint() > 1) {
        return -1;
    }
    const place_rect_t rp = moved_footprint(unit, plus);
    const place_rect_t rm = moved_footprint(unit, minus);
    const bool a = passage_cell(unit, rp.x0, rp.y0);
    const bool b = passage_cell(unit, rm.x0, rm.y0);
    const bool c = passage_cell(unit, unit.footprint.x0, unit.footprint.y0);
    // When both sides are passage cells, or neither is, there is nothing to choose by.
    if (a == b) {
        return -1;
    }
    // Exactly one side now differs from the unit's own cell, and that side wins: from a room cell
    // the unit turns into the passage, from a passage cell it turns out of it.
    if (c != a && can_step(unit, plus, 0)) {
        return plus;
    }
    if (c != b && can_step(unit, minus, 0)) {
        return minus;
    }
    return -1;
}

free_cell_t free_cell_near(horizontal_t<std::int32_t> cell, std::int32_t facing,
                           unit::unit_t& unit) {
    if (unit.record == nullptr || unit.battle_state == nullptr) {
        // The given cell comes back marked as not found, so callers must check the flag before
        // they use the cell.
        return {cell, false};
    }
    return free_cell_near(cell, facing, *unit.battle_state, unit.record->kind(),
                          unit.record->footprint(),
                          unit.origin_record != nullptr ? unit.origin_record->id() : 0);
}

free_cell_t free_cell_near(horizontal_t<std::int32_t> cell, std::int32_t facing, state_t& battle,
                           std::int32_t kind, std::int32_t size, std::int32_t id) {
    // The query describes what is placed by kind, size and id instead of by a unit, which lets
    // floor objects use the same search.
    const placement_query_t query{0, kind, size, id, &battle};
    return find_adjacent_free_cell(cell, facing, query, 1, nullptr, &can_occupy_query);
}

}  // namespace tavrin::battle::logic
