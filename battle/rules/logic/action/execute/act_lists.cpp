// The act execution's list routines (declared in act_lists.h).

#include "battle/rules/logic/action/execute/act_lists.h"

#include <utility>

#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Runs the searches, compaction and shuffle that an act applies to its units, target groups,
// actions and contexts. The real-unit searches rest on one test: a group is real once one of its
// entries is, and the compaction starts at the first group that is not. Failed searches return the
// end of the range, except last_record_of_unit, which returns the start. Rectangles are half-open,
// so spans 2 to 4 and 4 to 6 share no cell.
bool footprints_overlap(const cell_rect_t& f, const cell_rect_t& r) {
    return f.x0 < r.x1 && r.x0 < f.x1 && f.y0 < r.y1 && r.y0 < f.y1;
}

bool group_has_real_unit(const outcome_entry_t& group) {
    for (const auto& unit : group.targets) {
        if (is_real_unit(unit)) {
            return true;
        }
    }
    return false;
}

}  // namespace

unit_list_t::const_iterator first_unit_overlapping(unit_list_t::const_iterator first,
                                                   unit_list_t::const_iterator last,
                                                   const cell_rect_t& rect) {
    for (; first != last; ++first) {
        if (*first != nullptr && footprints_overlap((*first)->footprint, rect)) {
            return first;
        }
    }
    return last;
}

std::vector<outcome_entry_t*>::const_iterator largest_group(
    std::vector<outcome_entry_t*>::const_iterator first,
    std::vector<outcome_entry_t*>::const_iterator last) {
    auto best = first;
    for (auto it = first; it != last; ++it) {
        // Strictly greater keeps the earliest of equals: sizes 2, 3, 3 give the second group. The
        // pointers are followed unchecked, so the range must hold no nulls.
        if ((*it)->targets.size() > (*best)->targets.size()) {
            best = it;
        }
    }
    return best;
}

group_iterator_t largest_group(group_iterator_t first, group_iterator_t last) {
    auto best = first;
    for (auto it = first; it != last; ++it) {
        if (it->targets.size() > best->targets.size()) {
            best = it;
        }
    }
    return best;
}

bool is_real_unit(const std::shared_ptr<unit::unit_t>& unit) {
    if (unit == nullptr) {
        return false;
    }
    const info::unitinf_t* record = unit->record;
    // A unit without a record counts as real, because only a set bit can rule it out.
    return record == nullptr || (record->u8_at(70) & 0x02u) == 0;
}

group_iterator_t find_group_without_real_unit(group_iterator_t first, group_iterator_t last) {
    for (; first != last; ++first) {
        if (!group_has_real_unit(*first)) {
            return first;
        }
    }
    return last;
}

group_iterator_t find_group_with_real_unit(group_iterator_t first, group_iterator_t last) {
    for (; first != last; ++first) {
        if (group_has_real_unit(*first)) {
            return first;
        }
    }
    return last;
}

group_iterator_t remove_groups_without_real_unit(group_iterator_t first, group_iterator_t last) {
    first = find_group_without_real_unit(first, last);
    if (first == last) {
        return last;
    }
    // With groups real, empty, real, empty, real, `first` starts at index 1; index 2 moves to 1,
    // index 4 to 2, and 3 is returned. The caller must erase from there on.
    for (auto it = std::next(first); it != last; ++it) {
        if (group_has_real_unit(*it)) {
            *first = std::move(*it);
            ++first;
        }
    }
    return first;
}

std::vector<std::unique_ptr<action_t>>::const_iterator first_action_without_flag4(
    std::vector<std::unique_ptr<action_t>>::const_iterator first,
    std::vector<std::unique_ptr<action_t>>::const_iterator last) {
    for (; first != last; ++first) {
        const info::skillinf_t* row = (*first)->row;
        if (row == nullptr || (row->u8_at(84) & 0x04u) == 0) {
            return first;
        }
    }
    return last;
}

void shuffle_values(Xorshift::xorshift_t<32>& generator, std::span<std::int32_t> values) {
    for (std::size_t i = 1; i < values.size(); ++i) {
        // Four values make three calls, with bounds 2, 3 and 4. A call is spent even when j equals
        // i, so the number of calls depends on the list's size alone.
        const std::size_t j = generator.uniform_below(static_cast<std::uint32_t>(i + 1));
        if (j != i) {
            std::swap(values[i], values[j]);
        }
    }
}

target_list_t& make_outcome_records(unit_list_t::const_iterator first,
                                    unit_list_t::const_iterator last, target_list_t& records) {
    // A null unit gets a record too, so starting from an empty list, record k belongs to unit k.
    for (; first != last; ++first) {
        // A failed append destroys the new record with its owner.
        records.push_back(make_outcome_record(*first));
    }
    return records;
}

std::unique_ptr<target_t> make_outcome_record(const std::shared_ptr<unit::unit_t>& unit) {
    return std::make_unique<target_t>(unit);
}

std::vector<act::subject_t>::iterator last_record_of_unit(
    std::vector<act::subject_t>::iterator first, std::vector<act::subject_t>::iterator last,
    const target_t& target) {
    if (target.unit == nullptr) {
        return first;
    }
    const auto id = static_cast<gameid::UNIT_ID>(target.unit->serial);
    for (auto it = last; it != first;) {
        --it;
        if (it->id == id) {
            // For unit 7 among ids 7, 9, 7, 4 the search stops at index 2 and returns index 3, a
            // position fit for inserting after it. A match never yields `first`, so that value
            // clearly means none.
            return std::next(it);
        }
    }
    return first;
}

}  // namespace tavrin::battle::logic
