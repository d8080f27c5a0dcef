#pragma once

// Operations on a condition table (gamedata/unit_tables/condition_table.h) that the
// battle rules use: the kinds present, three removals, the advance of every
// duration at a unit's turn, the count-down of one condition and the
// transfer of transferable conditions. An entry's value is its remaining
// duration in turns; an entry expires when it falls below -0.1.
//
// Every operation walks the table in iteration order, erasing as it goes.
// The results' kinds lists hold the table keys (passive kinds) before the
// first change, sorted and distinct, and are filled only on a change.

#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/unit_tables/condition_table.h"
#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::battle::unit {

class lower_t;

// The result of a condition advance or removal. A unit's turn-end advance
// hands it out through a base pointer (the player's is the extended one).
struct advance_conditions_result_t {
    virtual ~advance_conditions_result_t() = default;

    bool changed = false;
    // The groups before the first removal (the table's keys).
    std::vector<std::int32_t> kinds_before;
    // Ids of expired conditions shared with companions, sorted and
    // distinct; only for the player character's table.
    std::vector<std::int32_t> shared_expired;
};

struct advance_conditions_result_ex : advance_conditions_result_t {
    // The transfer's two key lists.
    std::vector<std::int32_t> source_kinds_before;
    std::vector<std::int32_t> destination_kinds_before;
    // The player's turn end: a floor modifier ran out (flags_before: the OR
    // of every modifier's flags before the first removal), traps ran out
    // (removed from the floor) and traps still counting down.
    bool modifiers_expired = false;
    std::uint32_t flags_before = 0;
    bool traps_expired = false;
    std::vector<std::shared_ptr<lower_t>> expired_traps;
    std::vector<std::shared_ptr<lower_t>> counting_traps;
};

}  // namespace tavrin::battle::unit

namespace tavrin::data {

using battle::unit::advance_conditions_result_ex;
using battle::unit::advance_conditions_result_t;

// The condition that the halve flag does not halve.
inline constexpr std::int32_t unhalved_condition = 0x24000004;

// The keys of every entry, ascending and distinct.
std::vector<std::int32_t> sorted_unique_keys(const condition_table_t& table);
std::vector<info::passive> sorted_unique_keys(const passive_table_t& table);

// Erase the entries without a passive row and those of the rule: a row of
// the condition id; a row with flag bit 0; no condition record or a record
// without flag A1 (kept when a valet is placed on a floor).
advance_conditions_result_t erase_conditions_by_id(condition_table_t& table, std::int32_t id);
advance_conditions_result_t erase_flagged_conditions(condition_table_t& table);
advance_conditions_result_t erase_unkept_conditions(condition_table_t& table);

// One turn of every entry: entries without a row go; without a record d -= 1;
// a record with flag A5 never changes; with flag C2 and `pause` set the entry
// waits; otherwise d -= 1 + the sum of count x value 1 of the modifier rows
// whose parameter 1 names the condition, halved with `halve` (except the
// condition 0x24000004). An expired entry goes; with flag C2 its id is
// appended to `expired` when given.
advance_conditions_result_t advance_conditions(condition_table_t& table,
                                               const passive_counts_t& modifiers, bool halve,
                                               bool pause, std::vector<std::int32_t>* expired);

// Counts down the condition `id` by 1 (no modifier, halving, pause or
// never-advance bit applies); entries without a record go.
advance_conditions_result_t advance_conditions_by_id(condition_table_t& table, std::int32_t id);

// Moves the source's entries with a transferable record (flag A6) into the
// destination, except, with `keep_flagged`, those whose record has flag A2.
// A table transferred into itself stays unchanged.
advance_conditions_result_ex transfer_conditions(condition_table_t& destination,
                                                 condition_table_t& source, bool keep_flagged);

}  // namespace tavrin::data
