#pragma once

// Complete resistances of computer-controlled units: for unit records
// 110..199 and 310..399, the resistance values their passive rows name,
// gathered once per record into tables shared by decade of the id
// ((id mod 100) / 10). The tables live in the battle's kept values and are
// made on first use.

#include <array>
#include <cstdint>
#include <memory>
#include <set>

namespace tavrin::battle::unit {

class unit_t;

// Six sets of values: A0..A2 from kind-3 rows, B0..B2 from kind-5 rows,
// index i taking a row whose float at 32 + 4i is at least 1.0.
struct resist_record_t {
    std::array<std::set<std::int32_t>, 3> a;
    std::array<std::set<std::int32_t>, 3> b;
};

struct complete_resist_table_t {
    struct slot_t {
        std::unique_ptr<resist_record_t> record;
        bool built = false;
    };

    std::int32_t key = 0;
    // 0..9 for ids 310..399, 10..19 for ids 110..199.
    std::array<slot_t, 20> slots;
};

// What a unit keeps of its table: the decade and the table.
struct resist_cache_t {
    std::int32_t key = 0;
    std::shared_ptr<complete_resist_table_t> table;
    bool cached = false;
};

// The shared table of the unit's decade (cached in `cache`), or null for
// a record id outside 110..199 and 310..399.
std::shared_ptr<complete_resist_table_t> complete_resist_passives(const unit_t& unit,
                                                                  resist_cache_t& cache);

// The resistance record of unit record `id` in `table`, built on first
// request; null for an id of another decade or outside the two ranges, or
// when its rows name no resistance.
const resist_record_t* resist_sets(complete_resist_table_t& table, std::int32_t id);

}  // namespace tavrin::battle::unit
