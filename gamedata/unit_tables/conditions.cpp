/*
 * Ages, removes and moves the conditions of a unit's condition table. The removal functions differ
 * only in the rule they pass to one shared walk, which calls it once per entry and erases what it
 * selects; the transfer has its own loop over two tables. Results carry the kinds present before
 * the first change, and stay unmarked when no entry leaves, even if durations were lowered.
 */
#include "gamedata/unit_tables/conditions.h"

#include <algorithm>

namespace tavrin::data {
namespace {

// Below zero, so an entry that reaches exactly 0 survives that step. With steps of 1, a value of 1
// goes to 0 and stays, then to -1 and is erased.
constexpr double expiry_limit = -0.1;

template <class Table, class Key>
std::vector<Key> unique_keys(const Table& table, Key (*key_of)(const typename Table::value_type&)) {
    std::vector<Key> keys;
    keys.reserve(table.size());
    for (const auto& element : table) {
        keys.push_back(key_of(element));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Erases the entries that `erase` selects (it may change the values of the
// entries, never their keys), recording the kinds before the first erase.
template <class Rule>
advance_conditions_result_t erase_where(condition_table_t& table, Rule erase) {
    advance_conditions_result_t result;
    for (auto it = table.begin(); it != table.end();) {
        if (!erase(*it)) {
            ++it;
            continue;
        }
        // The snapshot is taken while the first selected entry is still in the table, so its kind
        // is included. Later erases leave it alone.
        if (!result.changed) {
            result.changed = true;
            result.kinds_before = sorted_unique_keys(table);
        }
        // Erasing invalidates the current iterator, so the walk goes on from the one returned.
        it = table.erase(it);
    }
    return result;
}

bool expired(double value) {
    return value < expiry_limit;
}

}  // namespace

std::vector<std::int32_t> sorted_unique_keys(const condition_table_t& table) {
    return unique_keys<condition_table_t, std::int32_t>(
        table, [](const condition_entry_t& entry) { return entry.key; });
}

std::vector<info::passive> sorted_unique_keys(const passive_table_t& table) {
    return unique_keys<passive_table_t, info::passive>(
        table, [](const passive_table_t::value_type& element) { return element.first; });
}

advance_conditions_result_t erase_conditions_by_id(condition_table_t& table, std::int32_t id) {
    return erase_where(table, [id](const condition_entry_t& entry) {
        // Entries without a passive row go too, whatever id was asked for.
        return entry.passive == nullptr || entry.passive->carrier_id() == id;
    });
}

advance_conditions_result_t erase_flagged_conditions(condition_table_t& table) {
    return erase_where(table, [](const condition_entry_t& entry) {
        return entry.passive == nullptr || entry.passive->purged_with_conditions();
    });
}

advance_conditions_result_t erase_unkept_conditions(condition_table_t& table) {
    return erase_where(table, [](const condition_entry_t& entry) {
        return entry.passive == nullptr || entry.condition == nullptr ||
               !entry.condition->kept_on_valet_placement();
    });
}

advance_conditions_result_t advance_conditions(condition_table_t& table,
                                               const passive_counts_t& modifiers, bool halve,
                                               bool pause, std::vector<std::int32_t>* expired_ids) {
    return erase_where(table, [&](condition_entry_t& entry) {
        if (entry.passive == nullptr) {
            return true;
        }
        const info::conditioninf_t* record = entry.condition;
        // Without a record there are no pause flags or modifiers to consult, so the entry loses a
        // plain 1 per call.
        if (record == nullptr) {
            entry.value -= 1.0;
            return expired(entry.value);
        }
        if (record->never_advances() || (record->pauses() && pause)) {
            return false;
        }
        double step = 1.0;
        // Matching modifiers add to the base step of 1, count times value. A count of 2 with value
        // 1 makes the step 3, and halving then makes it 1.5, so a duration of 1 drops to -0.5 and
        // expires.
        for (const auto& [row, count] : modifiers) {
            if (row != nullptr && row->parameter(0) == record->id()) {
                step += static_cast<double>(count) * static_cast<double>(row->value_1());
            }
        }
        if (halve && record->id() != unhalved_condition) {
            step *= 0.5;
        }
        entry.value -= step;
        if (!expired(entry.value)) {
            return false;
        }
        // Only expired conditions of the pausing sort are reported. Ids are appended in table
        // order to what the list already holds, and two entries with one id report it twice.
        if (record->pauses() && expired_ids != nullptr) {
            expired_ids->push_back(record->id());
        }
        return true;
    });
}

advance_conditions_result_t advance_conditions_by_id(condition_table_t& table, std::int32_t id) {
    return erase_where(table, [id](condition_entry_t& entry) {
        // The condition record decides here, not the passive row: entries lacking one are erased
        // whichever id is being advanced.
        if (entry.condition == nullptr) {
            return true;
        }
        if (entry.condition->id() != id) {
            return false;
        }
        entry.value -= 1.0;
        return expired(entry.value);
    });
}

advance_conditions_result_ex transfer_conditions(condition_table_t& destination,
                                                 condition_table_t& source, bool keep_flagged) {
    advance_conditions_result_ex result;
    // Moving into the table being walked would visit the moved entries again.
    if (&destination == &source) {
        return result;
    }
    for (auto it = source.begin(); it != source.end();) {
        const info::conditioninf_t* record = it->condition;
        // An entry without a record stays in the source, unlike in the erasing functions, which
        // drop it or age it.
        const bool moves = record != nullptr && record->is_transferable() &&
                           !(keep_flagged && record->held_back_from_transfer());
        if (!moves) {
            ++it;
            continue;
        }
        // Both snapshots precede the first insert, so they show the two tables as they were before
        // anything moved.
        if (!result.changed) {
            result.changed = true;
            result.destination_kinds_before = sorted_unique_keys(destination);
            result.source_kinds_before = sorted_unique_keys(source);
        }
        // The copy goes in before the erase, because erasing destroys the element the iterator
        // refers to.
        destination.insert(*it);
        it = source.erase(it);
    }
    return result;
}

}  // namespace tavrin::data
