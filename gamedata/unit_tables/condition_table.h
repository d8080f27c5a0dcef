#pragma once

// The condition table of a unit: a hash multimap of condition entries keyed
// by the kind of each entry's passive row (0 without a row), hashed with
// 32-bit FNV-1a over the key's four bytes, lowest first.
//
// Its iteration order reaches saved data: it is the deterministic hash
// multimap of gamedata/common/unordered_multimap_ex.h.

#include <cstdint>

#include "gamedata/common/unordered_multimap_ex.h"
#include "gamedata/tables/tables.h"

namespace tavrin::data {

struct condition_entry_t {
    std::int32_t id = 0;
    std::int32_t variant = 0;
    // The passive row of `id` whose word 1 equals `variant`, or null.
    const info::passiveinf_t* passive = nullptr;
    // The condition's record, or null.
    const info::conditioninf_t* condition = nullptr;
    // The remaining duration in turns.
    double value = 0.0;
    // The passive row's kind, or 0 without a row.
    std::int32_t key = 0;
};

// An entry for a condition, its rows looked up in the passive and condition
// tables (which load on first use).
condition_entry_t make_condition_entry(std::int32_t id, std::int32_t variant, double value);

// The key of a condition entry.
struct condition_key_t {
    std::int32_t operator()(const condition_entry_t& entry) const { return entry.key; }
};

using condition_table_t = hash_multimap_t<condition_entry_t, condition_key_t>;

}  // namespace tavrin::data
