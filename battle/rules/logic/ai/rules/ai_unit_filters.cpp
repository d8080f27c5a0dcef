/*
 * Supplies small predicates and narrowing steps over iterator ranges of units, cells, rectangles
 * and groups. The keep and remove functions are built on std::remove_if, so a keep function states
 * the opposite of what it keeps, and the caller has to erase from the returned iterator onwards.
 * No state is held between calls; the two removers that report footprint cells add them to a set
 * owned by the caller, so several calls can accumulate into one set.
 */
#include "battle/rules/logic/ai/rules/ai_unit_filters.h"

#include <algorithm>

#include "battle/rules/shared/area.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/unit.h"
#include "field/floor/grid.h"

namespace tavrin::battle::logic {

namespace {

// Mended: the cells of a removed unit are its footprint (exclusive ends);
// the column and row past those ends are not the unit's.
void filter_add_footprint(const unit::unit_t& unit, filter_cell_set_t& cells) {
    // A footprint from x 2 to 4 and y 5 to 6 adds (2,5) and (3,5). Cells shared by several removed
    // units are stored once, and an empty rectangle adds nothing.
    const filter_rect_t& rect = unit.footprint;
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            cells.insert({x, y});
        }
    }
}

// A null entry matches no unit, so its negation in keep_units_same_as removes nulls as well.
bool filter_same_id(const unit_pointer_t& entry, const unit::unit_t& unit) {
    return entry != nullptr && entry->serial == unit.serial;
}

}  // namespace

std::vector<filter_rect_t>::const_iterator first_rect_overlapping_unit(
    std::vector<filter_rect_t>::const_iterator first,
    std::vector<filter_rect_t>::const_iterator last, const unit::unit_t& unit) {
    const filter_rect_t& f = unit.footprint;
    return std::find_if(first, last, [&f](const filter_rect_t& r) {
        // The strict comparisons follow from the exclusive ends: rectangles spanning x 0 to 2 and
        // 2 to 4 only touch and do not count as overlapping.
        return r.x0 < f.x1 && f.x0 < r.x1 && r.y0 < f.y1 && f.y0 < r.y1;
    });
}

std::int32_t direction_from_point(horizontal_t<float> point, const unit::unit_t& unit) {
    const horizontal_t<float> centre = stratum::rect_center(unit.footprint);
    // The difference is centre minus point, so the direction leads towards the unit; swapping the
    // operands would reverse it.
    return dir8_of(horizontal_t<float>{centre.x - point.x, centre.y - point.y});
}

unit_iterator_t keep_units_in_direction(unit_iterator_t first, unit_iterator_t last,
                                        horizontal_t<float> point, std::int32_t direction) {
    return std::remove_if(first, last, [point, direction](const unit_pointer_t& entry) {
        return entry == nullptr || direction_from_point(point, *entry) != direction;
    });
}

unit_iterator_t remove_units_outside_set(unit_iterator_t first, unit_iterator_t last,
                                         const std::set<unit_pointer_t>& keep,
                                         filter_cell_set_t& cells) {
    return std::remove_if(first, last, [&keep, &cells](const unit_pointer_t& entry) {
        // Null entries stay in the list. Membership goes by pointer, not by serial, unlike the id
        // comparisons further down.
        if (entry == nullptr || keep.contains(entry)) {
            return false;
        }
        // The cells must be gathered inside the predicate: once remove_if has finished, the
        // entries behind the new end may have been moved from and no longer name the removed
        // units.
        filter_add_footprint(*entry, cells);
        return true;
    });
}

unit_iterator_t remove_units_by_test(unit_iterator_t first, unit_iterator_t last,
                                     const std::function<bool(const unit_pointer_t&)>& test,
                                     filter_cell_set_t& cells) {
    return std::remove_if(first, last, [&test, &cells](const unit_pointer_t& entry) {
        // Here a true answer from `test` means removal, the reverse of the `keep` set above. Nulls
        // are filtered out first, so `test` may dereference its argument.
        if (entry == nullptr || !test(entry)) {
            return false;
        }
        filter_add_footprint(*entry, cells);
        return true;
    });
}

unit_iterator_t first_unit_other_than(unit_iterator_t first, unit_iterator_t last,
                                      const unit::unit_t& unit) {
    return std::find_if(first, last, [&unit](const unit_pointer_t& entry) {
        // Compares serials, so a different object carrying the same serial is not taken for
        // another unit.
        return entry != nullptr && entry->serial != unit.serial;
    });
}

unit_iterator_t first_unit_same_as(unit_iterator_t first, unit_iterator_t last,
                                   const unit::unit_t& unit) {
    return std::find_if(
        first, last, [&unit](const unit_pointer_t& entry) { return filter_same_id(entry, unit); });
}

unit_iterator_t keep_units_same_as(unit_iterator_t first, unit_iterator_t last,
                                   const unit::unit_t& unit) {
    return std::remove_if(
        first, last, [&unit](const unit_pointer_t& entry) { return !filter_same_id(entry, unit); });
}

unit_iterator_t first_free_unit(unit_iterator_t first, unit_iterator_t last) {
    return std::find_if(first, last, [](const unit_pointer_t& entry) {
        // Both links have to be checked, as `hug` covers the unit holding another and `hugged_by`
        // covers it being held.
        return entry != nullptr && entry->hug == nullptr && entry->hugged_by.expired();
    });
}

std::vector<filter_cell_t>::iterator keep_cells_in_rect(std::vector<filter_cell_t>::iterator first,
                                                        std::vector<filter_cell_t>::iterator last,
                                                        const filter_rect_t& rect) {
    return std::remove_if(first, last, [&rect](const filter_cell_t& cell) {
        // With x0 2 and x1 5, the columns 2, 3 and 4 are kept; column 5 is already outside.
        return !(rect.x0 <= cell.x && cell.x < rect.x1 && rect.y0 <= cell.y && cell.y < rect.y1);
    });
}

bool cell_near_rect(const filter_rect_t& rect, const filter_cell_t& cell) {
    // With x0 2 and x1 5, columns 1 to 5 are accepted: one before the first column and one after
    // the last, which is 4.
    return rect.x0 - 1 <= cell.x && cell.x < rect.x1 + 1 && rect.y0 - 1 <= cell.y &&
           cell.y < rect.y1 + 1;
}

bool cells_adjacent(const filter_cell_t& a, const filter_cell_t& b) {
    // Widening to 64 bits before subtracting keeps coordinates at opposite ends of the 32-bit
    // range from overflowing.
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

group_iterator_t first_group_for_facing(group_iterator_t first, group_iterator_t last,
                                        const unit::unit_t& unit) {
    // The group's key is read as a facing here, so this only makes sense for groups keyed by
    // direction.
    return std::find_if(first, last,
                        [&unit](const unit_group_t& group) { return group.key == unit.dir; });
}

std::vector<std::int32_t>::iterator partition_facing_first(
    std::vector<std::int32_t>::iterator first, std::vector<std::int32_t>::iterator last,
    const unit::unit_t& unit) {
    // For facing 2, the values 4, 2, 1, 2 end up with both 2s in front and the result points at
    // the third place. With no match it equals `first`.
    return std::partition(first, last, [&unit](std::int32_t value) { return value == unit.dir; });
}

std::set<std::int32_t>::const_iterator first_key_missing_from(
    std::set<std::int32_t>::const_iterator first, std::set<std::int32_t>::const_iterator last,
    const std::set<std::int32_t>& other) {
    // A set iterates in ascending order, so the result is the smallest missing key: for 1, 2, 5
    // against 1, 5 it is 2.
    return std::find_if(first, last, [&other](std::int32_t key) { return !other.contains(key); });
}

std::vector<keyed_handle_t>::iterator remove_keys_in_sorted(
    std::vector<keyed_handle_t>::iterator first, std::vector<keyed_handle_t>::iterator last,
    const std::vector<std::uint32_t>& sorted_keys) {
    return std::remove_if(first, last, [&sorted_keys](const keyed_handle_t& entry) {
        // Binary search needs `sorted_keys` in ascending order; in an unsorted vector keys could
        // be missed and their entries would stay.
        return std::binary_search(sorted_keys.begin(), sorted_keys.end(), entry.key);
    });
}

group_iterator_t keep_groups_with_key(group_iterator_t first, group_iterator_t last,
                                      std::int32_t key) {
    return std::remove_if(first, last,
                          [key](const unit_group_t& group) { return group.key != key; });
}

group_iterator_t keep_counted_groups(group_iterator_t first, group_iterator_t last) {
    // Looks at `count` alone, so a group that still lists units goes once its count is 0.
    // keep_nonempty_groups does the reverse and ignores the count.
    return std::remove_if(first, last, [](const unit_group_t& group) { return group.count <= 0; });
}

group_iterator_t first_nonempty_group(group_iterator_t first, group_iterator_t last) {
    return std::find_if(first, last,
                        [](const unit_group_t& group) { return !group.units.empty(); });
}

group_iterator_t keep_nonempty_groups(group_iterator_t first, group_iterator_t last) {
    return std::remove_if(first, last,
                          [](const unit_group_t& group) { return group.units.empty(); });
}

group_iterator_t keep_groups_of_size(group_iterator_t first, group_iterator_t last,
                                     std::size_t minimum) {
    // A minimum of 1 has the same effect as keep_nonempty_groups, and 0 removes nothing.
    return std::remove_if(
        first, last, [minimum](const unit_group_t& group) { return group.units.size() < minimum; });
}

bool evaluate_units_and_clear_counts(const std::vector<unit_pointer_t>& units,
                                     const unit_evaluation_t& evaluation,
                                     std::vector<unit_keyed_group_t>& groups) {
    unit_value_map_t values;
    bool any = false;
    for (const unit_pointer_t& entry : units) {
        if (entry == nullptr) {
            continue;
        }
        // The entry is created before the evaluation runs, so the unit's groups lose their count
        // even if nothing is found. Adding other units to the map leaves this reference valid, and
        // a unit listed twice gets its earlier set back.
        std::set<std::int32_t>& set = values[entry];
        // The call is not short-circuited by `any`, so later units are still evaluated after a
        // success.
        if (evaluation(entry, set, groups, values)) {
            any = true;
        }
    }
    // Clearing waits until the evaluations are done, so none of them sees counts zeroed by this
    // loop. Units that an evaluation added to the map are covered too, and groups are matched by
    // pointer.
    for (const auto& [key, set] : values) {
        for (unit_keyed_group_t& group : groups) {
            if (group.key == key) {
                group.count = 0;
            }
        }
    }
    return any;
}

bool reaches_with_basic_attack(unit::unit_t& unit, const filter_rect_t& target) {
    const area_t cells = basic_attack_area(unit);
    return reaches_in_line(unit, target, true, cells);
}

}  // namespace tavrin::battle::logic
