#pragma once

// The small routines the act execution runs over its working lists:
// searches over units and target groups (the outcome's placements), a
// shuffle of 32-bit values, makers of the per-unit outcome records (the
// unit contexts) and of the pending acts it leaves for the turn driver.
//
// The searches return iterators into the caller's containers and never
// allocate; only the record makers do.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/math/random.h"
#include "battle/rules/logic/action/phase/pending_acts.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/outcome/outcome.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::act {
class subject_t;
}

namespace tavrin::battle::logic {

class action_t;

using unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;
using group_iterator_t = std::vector<outcome_entry_t>::iterator;

// The first non-null unit whose footprint overlaps `rect` (exclusive ends:
// touching is not overlapping), or `last`.
unit_list_t::const_iterator first_unit_overlapping(unit_list_t::const_iterator first,
                                                   unit_list_t::const_iterator last,
                                                   const cell_rect_t& rect);

// The first group with the greatest number of unit entries (nulls
// counted); `last` for an empty range.
std::vector<outcome_entry_t*>::const_iterator largest_group(
    std::vector<outcome_entry_t*>::const_iterator first,
    std::vector<outcome_entry_t*>::const_iterator last);
group_iterator_t largest_group(group_iterator_t first, group_iterator_t last);

// A real unit: non-null, its current unit record without bit 1 of byte 70.
bool is_real_unit(const std::shared_ptr<unit::unit_t>& unit);
// The first group without a real unit (an empty group counts), or `last`.
group_iterator_t find_group_without_real_unit(group_iterator_t first, group_iterator_t last);
// The first group with a real unit, or `last`.
group_iterator_t find_group_with_real_unit(group_iterator_t first, group_iterator_t last);
// Stable compaction: the groups with a real unit moved to the front in
// order; returns the new end (the records behind it are moved-from).
group_iterator_t remove_groups_without_real_unit(group_iterator_t first, group_iterator_t last);

// The first action whose effect row lacks bit 2 of byte 84, or `last`.
std::vector<std::unique_ptr<action_t>>::const_iterator first_action_without_flag4(
    std::vector<std::unique_ptr<action_t>>::const_iterator first,
    std::vector<std::unique_ptr<action_t>>::const_iterator last);

// The values in a random order, in place: for i from 1 to n - 1, j uniform
// in [0, i + 1) from `generator`, swapped when j differs from i. Fewer than
// two values draw nothing.
void shuffle_values(Xorshift::xorshift_t<32>& generator, std::span<std::int32_t> values);

// One outcome record (unit context) per unit, appended in list order.
target_list_t& make_outcome_records(unit_list_t::const_iterator first,
                                    unit_list_t::const_iterator last, target_list_t& records);
std::unique_ptr<target_t> make_outcome_record(const std::shared_ptr<unit::unit_t>& unit);

// Reverse search: the position just after the last subject whose unit id is
// that of `target`'s unit, or `first` when none matches.
std::vector<act::subject_t>::iterator last_record_of_unit(
    std::vector<act::subject_t>::iterator first, std::vector<act::subject_t>::iterator last,
    const target_t& target);

}  // namespace tavrin::battle::logic
