#pragma once

// Tests and narrowing routines of the decision code over units, cells,
// rectangles and groups of units. Remove and keep routines are stable
// compactions that return the new end (a moved entry takes its pointer or
// vector along; the entries behind the end are the caller's to erase);
// first_* routines return the first match or `last`. Rectangles have
// exclusive ends. A unit's id here is its serial.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/math/horizontal.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

using filter_cell_t = horizontal_t<std::int32_t>;
using filter_rect_t = h_rect_t<std::int32_t>;
using unit_pointer_t = std::shared_ptr<unit::unit_t>;
using unit_iterator_t = std::vector<unit_pointer_t>::iterator;

// Orders cells by y, then x.
struct filter_cell_less_t {
    bool operator()(const filter_cell_t& a, const filter_cell_t& b) const noexcept {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    }
};
using filter_cell_set_t = std::set<filter_cell_t, filter_cell_less_t>;

// A group of units under a key (a value the caller chooses, a facing, or a
// unit), with a count.
struct unit_group_t {
    std::int32_t key = 0;
    std::int32_t count = 0;
    std::vector<unit_pointer_t> units;
};
using group_iterator_t = std::vector<unit_group_t>::iterator;

// The first rectangle that overlaps the unit's footprint.
std::vector<filter_rect_t>::const_iterator first_rect_overlapping_unit(
    std::vector<filter_rect_t>::const_iterator first,
    std::vector<filter_rect_t>::const_iterator last, const unit::unit_t& unit);

// The direction (dir8_of) from `point` to the centre of the unit's
// footprint; -1 when the centre is the point.
std::int32_t direction_from_point(horizontal_t<float> point, const unit::unit_t& unit);

// Removes null units and those whose direction from `point` is not
// `direction` (a unit centred on the point has none and always goes).
unit_iterator_t keep_units_in_direction(unit_iterator_t first, unit_iterator_t last,
                                        horizontal_t<float> point, std::int32_t direction);

// Removes every non-null unit the set does not hold; the footprint cells of
// each removed unit go into `cells`.
unit_iterator_t remove_units_outside_set(unit_iterator_t first, unit_iterator_t last,
                                         const std::set<unit_pointer_t>& keep,
                                         filter_cell_set_t& cells);

// Removes every non-null unit the test holds for; the footprint cells of
// each removed unit go into `cells`.
unit_iterator_t remove_units_by_test(unit_iterator_t first, unit_iterator_t last,
                                     const std::function<bool(const unit_pointer_t&)>& test,
                                     filter_cell_set_t& cells);

unit_iterator_t first_unit_other_than(unit_iterator_t first, unit_iterator_t last,
                                      const unit::unit_t& unit);
unit_iterator_t first_unit_same_as(unit_iterator_t first, unit_iterator_t last,
                                   const unit::unit_t& unit);
// Removes null units and units whose id differs from `unit`'s.
unit_iterator_t keep_units_same_as(unit_iterator_t first, unit_iterator_t last,
                                   const unit::unit_t& unit);
// The first non-null unit that holds no hug and is held by none (its weak
// hug link empty or expired).
unit_iterator_t first_free_unit(unit_iterator_t first, unit_iterator_t last);

// Keeps the cells inside the rectangle.
std::vector<filter_cell_t>::iterator keep_cells_in_rect(std::vector<filter_cell_t>::iterator first,
                                                        std::vector<filter_cell_t>::iterator last,
                                                        const filter_rect_t& rect);
// The rectangle widened by one cell on every side holds the cell (its
// diagonal corners included).
bool cell_near_rect(const filter_rect_t& rect, const filter_cell_t& cell);
// Both the x and the y distance are at most 1 (a cell is next to itself).
bool cells_adjacent(const filter_cell_t& a, const filter_cell_t& b);

group_iterator_t first_group_for_facing(group_iterator_t first, group_iterator_t last,
                                        const unit::unit_t& unit);
// Values equal to the unit's facing first (no kept order); returns the first
// other value.
std::vector<std::int32_t>::iterator partition_facing_first(
    std::vector<std::int32_t>::iterator first, std::vector<std::int32_t>::iterator last,
    const unit::unit_t& unit);

// The first key of [first, last) that `other` does not hold.
std::set<std::int32_t>::const_iterator first_key_missing_from(
    std::set<std::int32_t>::const_iterator first, std::set<std::int32_t>::const_iterator last,
    const std::set<std::int32_t>& other);

// An entry of a keyed handle list.
struct keyed_handle_t {
    std::uint32_t key = 0;
    std::shared_ptr<void> handle;
};
// Removes every entry whose key the sorted vector holds.
std::vector<keyed_handle_t>::iterator remove_keys_in_sorted(
    std::vector<keyed_handle_t>::iterator first, std::vector<keyed_handle_t>::iterator last,
    const std::vector<std::uint32_t>& sorted_keys);

group_iterator_t keep_groups_with_key(group_iterator_t first, group_iterator_t last,
                                      std::int32_t key);
// Removes the groups whose count is 0 or negative.
group_iterator_t keep_counted_groups(group_iterator_t first, group_iterator_t last);
group_iterator_t first_nonempty_group(group_iterator_t first, group_iterator_t last);
group_iterator_t keep_nonempty_groups(group_iterator_t first, group_iterator_t last);
// Removes the groups of fewer than `minimum` units.
group_iterator_t keep_groups_of_size(group_iterator_t first, group_iterator_t last,
                                     std::size_t minimum);

// Groups keyed by unit (the enemy decision's per-unit groups).
struct unit_keyed_group_t {
    unit_pointer_t key;
    std::int32_t count = 0;
    std::vector<unit_pointer_t> units;
};
using unit_value_map_t = std::map<unit_pointer_t, std::set<std::int32_t>>;
// The per-unit evaluation of the enemy decision: (unit, its value set, the
// group list, the whole map) -> whether it found something; the caller's
// other argument travels in the closure. It may add units to the map.
using unit_evaluation_t = std::function<bool(const unit_pointer_t&, std::set<std::int32_t>&,
                                             std::vector<unit_keyed_group_t>&, unit_value_map_t&)>;
// Runs the evaluation for every non-null listed unit in order (each with its
// entry of a fresh map), then sets to 0 the count of every group keyed by a
// unit the map holds. True when an evaluation answered true.
bool evaluate_units_and_clear_counts(const std::vector<unit_pointer_t>& units,
                                     const unit_evaluation_t& evaluation,
                                     std::vector<unit_keyed_group_t>& groups);

// Whether the unit's basic attack area (all facings) reaches the target
// rectangle in a straight line.
bool reaches_with_basic_attack(unit::unit_t& unit, const filter_rect_t& target);

}  // namespace tavrin::battle::logic
