/*
 * Decides whether one unit perceives another and whether a list of cells reaches it, then builds
 * target searches on those answers. A candidate first passes a relation test on side bytes and a
 * flag, with a separate path for targets in the special state. Its footprint is then looked up in
 * the cell list, and where asked a line between the two footprints is tested on the floor grid.
 * The searches walk the units of the user's battle state, apply an optional distance limit last
 * and return the first unit that passes everything. Rectangles are half-open throughout, and
 * nothing is cached between calls.
 */
#include "battle/rules/shared/perception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/mixins.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/grid.h"
#include "field/floor/implement.h"
#include "field/floor/passage_test.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using sight_rect_t = h_rect_t<std::int32_t>;

// Not the negation of opposite_sides: a unit with both bytes set can be on the same side as
// another and opposite to it at once, and a unit with neither byte set is neither to anyone.
bool same_side(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.side.ally != 0 && b.side.ally != 0) || (a.side.foe != 0 && b.side.foe != 0);
}

bool opposite_sides(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.side.ally != 0 && b.side.foe != 0) || (a.side.foe != 0 && b.side.ally != 0);
}

// The x1 and y1 edges are excluded, so a one-cell footprint at (3, 4) is {3, 4, 4, 5} and holds
// just that cell.
bool rect_holds(const sight_rect_t& r, std::int64_t x, std::int64_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// Whether the floor's cell index lies in the footprint; indices beyond the
// floor are the unset cell, which no footprint holds.
bool index_in_rect(const stratum::implement_t* floor, stratum::grid_no index,
                   const sight_rect_t& r) {
    if (floor == nullptr || index < 0 || index >= floor->width() * floor->height()) {
        return false;
    }
    // Cells are numbered row by row: on a floor 10 wide, index 23 is x 3, y 2.
    return rect_holds(r, index % floor->width(), index / floor->width());
}

bool passage_at(const stratum::implement_t* floor, std::int32_t x, std::int32_t y) {
    return floor != nullptr && stratum::is_passage_at(*floor, {x, y});
}

// The line test from `from` (standing in a passage) towards `to`.
bool line_from(const stratum::implement_t* floor, const sight_rect_t& from,
               const sight_rect_t& to) {
    // Passes at any distance, before any cell between is looked at, when the column or row span of
    // `from` lies inside that of `to`. The test is one-sided: a wide `from` facing a narrow `to`
    // does not pass here, so swapping the arguments can change the answer.
    if ((to.x0 <= from.x0 && from.x1 <= to.x1) || (to.y0 <= from.y0 && from.y1 <= to.y1)) {
        return true;
    }
    if (footprints_adjacent(from, to)) {
        return true;
    }
    // Only exact diagonals between the top-left corners go on from here; n is their length in
    // steps. Widening to 64 bits first keeps the subtraction from overflowing.
    const std::int64_t n = std::llabs(std::int64_t{to.x0} - from.x0);
    if (std::llabs(std::int64_t{to.y0} - from.y0) != n) {
        return false;
    }
    const stratum::point_t a = stratum::rect_center(from);
    const stratum::point_t b = stratum::rect_center(to);
    // atan2 gives 0 along +x; the added quarter turn moves zero to -y, so +x becomes a quarter
    // turn and +y a half turn before the angle is mapped to a direction.
    const float angle =
        std::atan2(b.y - a.y, b.x - a.x) + static_cast<float>(std::numbers::pi / 2.0);
    const cell_pos_t step = stratum::direction_offset(stratum::angle_to_direction(angle));
    // Both end corners are left out. With one-cell footprints at (2, 2) and (5, 5), n is 3 and
    // just (3, 3) and (4, 4) must be open.
    for (std::int64_t i = 1; i < n; ++i) {
        if (!is_open_cell(floor, from.x0 + i * step.x, from.y0 + i * step.y)) {
            return false;
        }
    }
    return true;
}

bool line_is_free(const unit::unit_t& user, const sight_rect_t& target) {
    const stratum::implement_t* floor =
        user.battle_state != nullptr ? floor_grid(*user.battle_state) : nullptr;
    // Each side is judged by its top-left cell alone. Without a floor both answers are false, so
    // the line counts as free.
    const bool up = passage_at(floor, user.footprint.x0, user.footprint.y0);
    const bool tp = passage_at(floor, target.x0, target.y0);
    if (!up && !tp) {
        return true;
    }
    // When both stand in a passage the user's side is the starting one, which matters because
    // line_from is not symmetric.
    if (up) {
        return line_from(floor, user.footprint, target);
    }
    return line_from(floor, target, user.footprint);
}

area_t attack_area_of(unit::unit_t& user) {
    return basic_attack_area(user);
}

}  // namespace

bool is_flagged_unit(const unit::unit_t& unit) {
    return unit.record != nullptr && unit.record->is_special_class();
}

std::int32_t perception_kind_of(const info::skillinf_t* skill) {
    if (skill == nullptr) {
        return 0;
    }
    const std::uint8_t b = skill->u8_at(84);
    const std::int32_t bit4 = (b >> 4) & 1;
    // Yields 0 to 3: bits 0x10 give 1, 0x20 give 2, 0x30 give 3. With neither bit the kind is 0,
    // which relation_test refuses for every target.
    return (b & 0x20) != 0 ? 2 + bit4 : bit4;
}

bool line_flag_of(const info::skillinf_t* skill) {
    return skill != nullptr && (skill->u8_at(84) & 0x40) != 0;
}

sight_rect_t widened(const sight_rect_t& r, std::int32_t d) {
    // The sums are done in 64 bits and clamped back, so a huge distance or a footprint near the
    // limits saturates instead of wrapping round.
    const std::int64_t w = std::max(d, 0);
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {clamp(r.x0 - w), clamp(r.y0 - w), clamp(r.x1 + w), clamp(r.y1 + w)};
}

// Rectangles that merely share an edge do not overlap: {0, 0, 2, 2} and {2, 0, 3, 1} give false,
// since 2 < 2 fails.
bool rects_overlap(const sight_rect_t& a, const sight_rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Distance is counted in a square, diagonals included: from a one-cell unit at (5, 5), d = 2
// covers x and y from 3 to 7. An object with neither an area nor a cell is never within it.
bool within_distance(const unit::unit_t& unit, const unit::object_t& target, std::int32_t d) {
    const sight_rect_t around = widened(unit.footprint, d);
    if (const auto* area = dynamic_cast<const unit::has_area_t*>(&target)) {
        return rects_overlap(area->footprint, around);
    }
    if (const auto* cell = dynamic_cast<const unit::has_lt_t*>(&target)) {
        return rect_holds(around, cell->lt_x, cell->lt_y);
    }
    return false;
}

bool unit_within_distance(const unit::unit_t& unit, const unit::unit_t& target, std::int32_t d,
                          bool follow) {
    const unit::unit_t* tested = &target;
    // Declared outside the branch so that the holder stays alive while `tested` points at it. If
    // the hug has expired or has no holder, the target's own footprint is measured.
    std::shared_ptr<unit::unit_t> holder;
    if (follow) {
        if (const std::shared_ptr<unit::hug_t> hug = target.hugged_by.lock()) {
            holder = hug->holder_unit();
            if (holder != nullptr) {
                tested = holder.get();
            }
        }
    }
    return rects_overlap(tested->footprint, widened(unit.footprint, d));
}

// The room is whatever the caller passes; it is not compared with the viewer's own room. A target
// in that room is in view however small the range is.
bool in_view(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t room,
             const view_record_t& view) {
    if (!view.no_room && room != -1 && viewer.battle_state != nullptr &&
        room_of_cell(floor_grid(*viewer.battle_state), target.footprint.x0, target.footprint.y0) ==
            room) {
        return true;
    }
    return rects_overlap(target.footprint, widened(viewer.footprint, view.range));
}

// The flag comes in as an argument, not from the target, because is_perceivable may raise it. A
// raised flag lets kinds 2 and 4 pass whatever the sides and makes 1, 5 and 6 fail; kind 8 ignores
// it.
bool relation_test(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t kind,
                   bool flagged) {
    switch (kind) {
        case 1:
            return same_side(viewer, target) && !flagged && !target.in_group_24000019(&viewer);
        case 2:
            return opposite_sides(viewer, target) || flagged;
        case 3:
            return true;
        case 4:
            return same_side(viewer, target) || flagged;
        case 5:
            return opposite_sides(viewer, target) && !flagged;
        case 6:
            return !flagged;
        case 7:
            return flagged;
        case 8:
            return opposite_sides(viewer, target) && !target.is_record_flagged();
        default:
            return false;
    }
}

bool is_perceivable(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t kind) {
    const bool flagged = is_flagged_unit(target);
    if (!in_special_state(target)) {
        return relation_test(viewer, target, kind, flagged);
    }
    battle_globals_t* globals =
        viewer.battle_state != nullptr ? viewer.battle_state->globals : nullptr;
    // Without globals there is no treatment to consult, so a target in the special state goes
    // unperceived.
    if (globals == nullptr) {
        return false;
    }
    const treatment_record_t& record = current_treatment(*globals);
    if (record.treatment == IS_MEDDLING_UNIT::unnoticed) {
        return false;
    }
    // Under as_flagged the target is tested as if flagged, whatever its record says. An opposing
    // unit then still passes kind 2 but fails kind 5.
    const bool counted = flagged || record.treatment == IS_MEDDLING_UNIT::as_flagged;
    if (!relation_test(viewer, target, kind, counted)) {
        return false;
    }
    if (record.treatment == IS_MEDDLING_UNIT::as_flagged ||
        record.treatment == IS_MEDDLING_UNIT::as_any) {
        return true;
    }
    // For on_cells the relation has already passed, and at least one listed cell must also lie in
    // the target's footprint. An empty list or a missing floor therefore gives false.
    if (record.treatment != IS_MEDDLING_UNIT::on_cells) {
        return false;
    }
    const stratum::implement_t* floor = floor_grid(*viewer.battle_state);
    return std::any_of(record.cells.begin(), record.cells.end(), [&](stratum::grid_no index) {
        return index_in_rect(floor, index, target.footprint);
    });
}

bool reaches_in_line(const unit::unit_t& user, const sight_rect_t& target, bool line,
                     const area_t& cells) {
    // Spreading areas arrive in centre order; a binary search in row order
    // would miss members there, so such a list is searched through a
    // row-ordered copy.
    const area_t* sorted = &cells;
    area_t copy;
    if (!std::is_sorted(cells.begin(), cells.end(), row_order_less)) {
        copy = cells;
        sort_row_order(copy);
        sorted = &copy;
    }
    for (std::int64_t y = target.y0; y < target.y1; ++y) {
        for (std::int64_t x = target.x0; x < target.x1; ++x) {
            const offset_t cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
            if (std::binary_search(sorted->begin(), sorted->end(), cell, row_order_less)) {
                // The first shared cell settles the answer: the line test depends on the two
                // footprints, not on the cell found, so further cells could not change it.
                return !line || line_is_free(user, target);
            }
        }
    }
    return false;
}

bool perceives_and_reaches(const unit::unit_t& viewer, const unit::unit_t& target,
                           std::int32_t kind, const area_t& cells, bool line) {
    return is_perceivable(viewer, target, kind) &&
           reaches_in_line(viewer, target.footprint, line, cells);
}

bool row_reaches_target(unit::unit_t& user, const unit::unit_t& target, std::int32_t kind,
                        bool line, std::int32_t index, rangeinf_t* row) {
    // The battle state is checked here because it is dereferenced below; is_perceivable can
    // succeed without one.
    if (!is_perceivable(user, target, kind) || user.battle_state == nullptr) {
        return false;
    }
    const offset_list_t offsets = sorted_area_offsets(row, index, user.dir);
    const area_t cells = apply_area_rules(offsets, row, *user.battle_state, &user, user.footprint,
                                          holds_without_being_held(user), 1);
    return reaches_in_line(user, target.footprint, line, cells);
}

// Perception is tested first, so the area is not built for a target that fails it. A null skill
// has kind 0 and always gives false.
bool skill_reaches(unit::unit_t& user, const unit::unit_t& target, const info::skillinf_t* skill,
                   std::int32_t facing) {
    return is_perceivable(user, target, perception_kind_of(skill)) &&
           reaches_in_line(user, target.footprint, line_flag_of(skill),
                           basic_attack_area_facing(user, facing));
}

bool basic_attack_reaches(unit::unit_t& user, const unit::unit_t& target,
                          const info::skillinf_t* skill) {
    return is_perceivable(user, target, perception_kind_of(skill)) &&
           reaches_in_line(user, target.footprint, line_flag_of(skill), attack_area_of(user));
}

// Kind 2 also admits flagged units of any side, so this can hold for a target that
// first_basic_attack_target, using kind 5, passes over.
bool basic_attack_reaches_opponent(unit::unit_t& user, const unit::unit_t& target) {
    return is_perceivable(user, target, 2) &&
           reaches_in_line(user, target.footprint, true, attack_area_of(user));
}

target_ptr find_first_target(unit::unit_t& user, std::int32_t kind, bool line, const area_t& cells,
                             const distance_record_t* distance, bool follow) {
    if (user.battle_state == nullptr) {
        return nullptr;
    }
    for (const auto& [serial, candidate] : user.battle_state->units) {
        if (candidate == nullptr) {
            continue;
        }
        if (!is_perceivable(user, *candidate, kind) ||
            !reaches_in_line(user, candidate->footprint, line, cells)) {
            continue;
        }
        // `follow` alters the distance test alone: a held candidate is measured at its holder, but
        // must still be reached at its own footprint, and the candidate, not the holder, is
        // returned.
        if (distance != nullptr && distance->active &&
            !unit_within_distance(user, *candidate, distance->distance, follow)) {
            continue;
        }
        return candidate;
    }
    return nullptr;
}

target_ptr first_basic_attack_target(unit::unit_t& user) {
    return find_first_target(user, 5, true, attack_area_of(user), nullptr, false);
}

// Kind 8 looks at is_record_flagged instead of the flag from is_flagged_unit, so its candidates
// can differ from those of first_basic_attack_target even with no active distance. Held targets
// are measured at their holders when holds_without_being_held is true for the user.
target_ptr first_basic_attack_target_within(unit::unit_t& user, const distance_record_t* distance) {
    return find_first_target(user, 8, true, attack_area_of(user), distance,
                             holds_without_being_held(user));
}

target_ptr first_target_facing(unit::unit_t& user, std::int32_t kind, std::int32_t facing,
                               const distance_record_t* distance) {
    return find_first_target(user, kind, true, basic_attack_area_facing(user, facing), distance,
                             holds_without_being_held(user));
}

target_ptr first_target_for_record(unit::unit_t& user, const info::skillinf_t* skill,
                                   const distance_record_t* distance, bool follow) {
    return find_first_target(user, perception_kind_of(skill), line_flag_of(skill),
                             attack_area_of(user), distance, follow);
}

namespace {

template <class Reaches>
target_ptr unit_at_cell(unit::unit_t& user, horizontal_t<std::int32_t> cell,
                        const distance_record_t* distance, std::int32_t mode, Reaches reaches) {
    if (user.battle_state == nullptr) {
        return nullptr;
    }
    for (const auto& [serial, candidate] : user.battle_state->units) {
        if (candidate == nullptr) {
            continue;
        }
        // In mode 1 the release rectangle replaces the footprint for the cell test only;
        // perception, reach and distance still use the candidate where it stands now.
        sight_rect_t stands = candidate->footprint;
        if (mode == 1) {
            if (const std::shared_ptr<unit::hug_t> hug = candidate->hugged_by.lock()) {
                stands = hug->release_rect();
            }
        }
        if (!rect_holds(stands, cell.x, cell.y) || !is_perceivable(user, *candidate, 2) ||
            !reaches(*candidate)) {
            continue;
        }
        // Unlike find_first_target, this measures the candidate's own footprint and never its
        // holder's.
        if (distance != nullptr && distance->active &&
            !rects_overlap(candidate->footprint, widened(user.footprint, distance->distance))) {
            continue;
        }
        return candidate;
    }
    return nullptr;
}

}  // namespace

target_ptr find_unit_at_cell(unit::unit_t& user, horizontal_t<std::int32_t> cell,
                             const area_t& cells, const distance_record_t* distance,
                             std::int32_t mode) {
    return unit_at_cell(user, cell, distance, mode, [&](const unit::unit_t& candidate) {
        return reaches_in_line(user, candidate.footprint, true, cells);
    });
}

target_ptr find_unit_at_cell_by_row(unit::unit_t& user, horizontal_t<std::int32_t> cell, bool line,
                                    rangeinf_t* row, const distance_record_t* distance,
                                    std::int32_t mode) {
    // The row's area is worked out afresh for each candidate that stands on the cell and is
    // perceived, always from list index 0.
    return unit_at_cell(user, cell, distance, mode, [&](const unit::unit_t& candidate) {
        return row_reaches_target(user, candidate, 2, line, 0, row);
    });
}

}  // namespace tavrin::battle::logic
