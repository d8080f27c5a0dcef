#pragma once

// The lookups of the typed tables (tlib/fld_table.h) by the key their
// records are sorted on: an exact lookup, an equal range and a lookup by
// position. Each loads the table first.
//
// `Key` is the type of the records' `id()`: the tables ordered by a signed
// id compare signed, those ordered by an unsigned id unsigned, so the key
// must be of the type the table's order uses.

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>

namespace tavrin::fld {

// The record type of a table.
template <class Table>
using record_of_t = std::remove_cvref_t<decltype(*std::declval<Table&>().begin())>;

// The first record whose id is not below `id` (the lower bound).
template <class Table, class Key>
const record_of_t<Table>* lower_bound_by_id(Table& table, Key id) {
    return std::lower_bound(table.begin(), table.end(), id,
                            [](const auto& record, Key key) { return record.id() < key; });
}

// The record with `id`, or null. With several records of one id, the first
// of them in file order (the sort is stable).
template <class Table, class Key>
const record_of_t<Table>* find_by_id(Table& table, Key id) {
    const auto* found = lower_bound_by_id(table, id);
    return found != table.end() && found->id() == id ? found : nullptr;
}

// All records with `id`, in file order; empty when there is none.
template <class Table, class Key>
std::span<const record_of_t<Table>> equal_range_by_id(Table& table, Key id) {
    const auto* first = lower_bound_by_id(table, id);
    const auto* last = std::upper_bound(
        first, table.end(), id, [](Key key, const auto& record) { return key < record.id(); });
    return {first, static_cast<std::size_t>(last - first)};
}

// The record at `position` in the table's order (file order for the tables
// that keep it), or null when the position is outside [0, size).
template <class Table, class Index>
const record_of_t<Table>* record_at(Table& table, Index position) {
    static_assert(std::is_integral_v<Index>);
    if constexpr (std::is_signed_v<Index>) {
        if (position < 0) {
            return nullptr;
        }
    }
    const std::size_t count = table.size();
    return static_cast<std::size_t>(position) < count ? table.begin() + position : nullptr;
}

}  // namespace tavrin::fld
