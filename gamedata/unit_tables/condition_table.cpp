/*
 * Builds condition entries with their table rows already resolved, and supplies the key hash. An
 * entry holds pointers to the rows, not copies.
 */
#include "gamedata/unit_tables/condition_table.h"

namespace tavrin::data {
namespace {

// The passive row's kind (byte 12) and word 1 (byte 4).
constexpr std::size_t passive_kind_offset = 12;
constexpr std::size_t passive_word1_offset = 4;

}  // namespace

std::uint32_t fnv1a_32(std::uint32_t key) {
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < 4; ++i) {
        // Zero bytes still count: the multiplication runs four times whatever the key.
        h ^= (key >> (8 * i)) & 0xFFu;
        h *= 16777619u;
    }
    return h;
}

condition_entry_t make_condition_entry(std::int32_t id, std::int32_t variant, double value) {
    condition_entry_t entry;
    entry.id = id;
    entry.variant = variant;
    entry.value = value;
    // The first matching row in file order wins; without a match the entry is still returned, with
    // key 0.
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(id)) {
        if (row.i32_at(passive_word1_offset) == variant) {
            entry.passive = &row;
            break;
        }
    }
    entry.condition = info::find_conditioninf(id);
    entry.key = entry.passive != nullptr ? entry.passive->i32_at(passive_kind_offset) : 0;
    return entry;
}

}  // namespace tavrin::data
