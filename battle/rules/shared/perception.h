#pragma once

// The yes-or-no questions the battle rules and the computer-controlled
// units ask about two units: does one notice the other, is the other
// within a distance or in view, does an area reach the other's footprint
// (optionally along a straight line that walls do not block); and the
// target searches built on them. Pure reads of the battle; only the range
// rows fill their lazy lists on the way.
//
// Relation kinds between a viewer v and a target t (flagged as given):
//   0 never; 1 same side, not flagged, and not t.in_group_24000019(v);
//   2 opposite sides, else when flagged; 3 always; 4 same side, else when
//   flagged; 5 opposite sides and not flagged; 6 not flagged; 7 flagged;
//   8 opposite sides and not t.is_record_flagged(); any other never.
// Same side: both ally bytes, or both foe bytes, non-zero. Opposite sides:
// one's ally byte and the other's foe byte both non-zero.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/rules/shared/area.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::unit {
class object_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

struct view_record_t {
    std::int32_t range = 0;
    bool no_room = false;
};

// An absent record, or one whose active flag is clear, imposes nothing.
struct distance_record_t {
    std::int32_t distance = 0;
    bool active = false;
};

using target_ptr = std::shared_ptr<unit::unit_t>;

// Bit 1 of byte 70 of the unit's current record.
bool is_flagged_unit(const unit::unit_t& unit);
// A skill record's perception kind (byte 84: bit 4, plus 2 with bit 5) and
// its line flag (bit 6); 0 and false without a record.
std::int32_t perception_kind_of(const info::skillinf_t* skill);
bool line_flag_of(const info::skillinf_t* skill);

// The footprint widened by d on every side (d below 0 counts as 0).
h_rect_t<std::int32_t> widened(const h_rect_t<std::int32_t>& r, std::int32_t d);
bool rects_overlap(const h_rect_t<std::int32_t>& a, const h_rect_t<std::int32_t>& b);

// A target with an area: its footprint overlaps the unit's widened by d;
// a floor object: its cell lies in that widened footprint.
bool within_distance(const unit::unit_t& unit, const unit::object_t& target, std::int32_t d);
// With `follow`, a held target is replaced by its live holder.
bool unit_within_distance(const unit::unit_t& unit, const unit::unit_t& target, std::int32_t d,
                          bool follow);
// True at once when the view keeps rooms, room is not -1 and the target's
// top-left cell lies in that room; else the footprint test with the view's
// range.
bool in_view(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t room,
             const view_record_t& view);

bool relation_test(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t kind,
                   bool flagged);
// The relation test with the target's flagged bit; for a target in the
// special state, the treatment in force decides (battle/rules/shared/treatment.h).
bool is_perceivable(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t kind);

// Whether a cell of `target` is in `cells` (found in row order; a list in
// another order is searched through a sorted copy) and, with `line`, the
// straight line between the two footprints is free: always between two
// units in rooms, from the side standing in a passage otherwise.
bool reaches_in_line(const unit::unit_t& user, const h_rect_t<std::int32_t>& target, bool line,
                     const area_t& cells);

bool perceives_and_reaches(const unit::unit_t& viewer, const unit::unit_t& target,
                           std::int32_t kind, const area_t& cells, bool line);
// The row's area for the user's current facing.
bool row_reaches_target(unit::unit_t& user, const unit::unit_t& target, std::int32_t kind,
                        bool line, std::int32_t index, rangeinf_t* row);
bool skill_reaches(unit::unit_t& user, const unit::unit_t& target, const info::skillinf_t* skill,
                   std::int32_t facing);
bool basic_attack_reaches(unit::unit_t& user, const unit::unit_t& target,
                          const info::skillinf_t* skill);
bool basic_attack_reaches_opponent(unit::unit_t& user, const unit::unit_t& target);

// The first unit of the battle, by serial, that the user perceives with
// `kind`, reaches within `cells` and (when the record is active) finds
// within the distance; null for none.
target_ptr find_first_target(unit::unit_t& user, std::int32_t kind, bool line, const area_t& cells,
                             const distance_record_t* distance, bool follow);
target_ptr first_basic_attack_target(unit::unit_t& user);
target_ptr first_basic_attack_target_within(unit::unit_t& user, const distance_record_t* distance);
target_ptr first_target_facing(unit::unit_t& user, std::int32_t kind, std::int32_t facing,
                               const distance_record_t* distance);
target_ptr first_target_for_record(unit::unit_t& user, const info::skillinf_t* skill,
                                   const distance_record_t* distance, bool follow);

// The first unit, by serial, standing on `cell` (mode 1: a held unit counts
// where its hug would release it) that the user perceives with kind 2 and
// reaches in line within `cells` (or, by row, within the row's area), and
// that lies within the distance when the record is active.
target_ptr find_unit_at_cell(unit::unit_t& user, horizontal_t<std::int32_t> cell,
                             const area_t& cells, const distance_record_t* distance,
                             std::int32_t mode);
target_ptr find_unit_at_cell_by_row(unit::unit_t& user, horizontal_t<std::int32_t> cell, bool line,
                                    rangeinf_t* row, const distance_record_t* distance,
                                    std::int32_t mode);

}  // namespace tavrin::battle::logic
