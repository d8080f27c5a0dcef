#pragma once

// The passive table of a unit or an item: a deterministic hash multimap
// (gamedata/common/unordered_multimap_ex.h) from a passive kind to {entry, count},
// where the entry names one row of the passive table "btPassive" and the
// count says how many copies it stands for. Entries of one kind may repeat.
// Derived tables are shared objects held by reference-counted pointers.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "gamedata/common/unordered_multimap_ex.h"
#include "gamedata/tables/small_records.h"

namespace tavrin::info {

// A passive kind: the key of every passive table (a row's kind field).
enum class passive : std::int32_t {};

inline passive passive_kind(std::int32_t kind) {
    return static_cast<passive>(kind);
}

}  // namespace tavrin::info

namespace tavrin::data {

// One passive entry: the row's carrier id and word 1, and the row itself.
struct passive_t {
    std::int32_t id = 0;
    std::int32_t word = 0;
    const info::passiveinf_t* row = nullptr;
};

using passive_table_t = unordered_multimap_ex<info::passive, std::pair<passive_t, std::uint32_t>>;
using passive_table_ptr = std::shared_ptr<passive_table_t>;

// Passive row -> count, ordered by the row's position in the passive table
// (rows are records of the one loaded table, so their addresses follow it).
using passive_counts_t = std::map<const info::passiveinf_t*, std::uint32_t>;

// The derived passive tables of the saved state, dropped by the
// equipment-change notification.
struct passive_caches_t {
    // The active player's table (integer variable 0), or null.
    passive_table_ptr global;
    // Unit id -> the unit's table.
    std::map<std::int32_t, passive_table_ptr> units;
    // Counts the drops; never 0 once bumped. The battle's stat caches
    // compare it.
    std::int32_t revision = 0;
};

}  // namespace tavrin::data
