/*
 * Builds passive records from named fields and puts them into a unit's own table. The table
 * receives pointers into `rows_`, so the holder must live as long as the unit may query them.
 */
#include "tools/battle_kit/passive_rows.h"

#include <utility>

#include "battle/rules/unit/unit.h"
#include "gamedata/unit_tables/passive_table.h"

namespace battle_kit {

tavrin::info::passiveinf_t passive_row(const passive_row_t& row) {
    tavrin::info::passiveinf_t made{};
    // Offsets are in bytes: eight integers at 0 to 28, three floats at 32 to 40 and the flag byte
    // at 44.
    made.set_i32_at(0, row.carrier);
    made.set_i32_at(4, row.word_1);
    made.set_i32_at(8, row.link);
    made.set_i32_at(12, row.kind);
    made.set_i32_at(16, row.value);
    made.set_i32_at(20, row.p1);
    made.set_i32_at(24, row.p2);
    made.set_i32_at(28, row.p3);
    made.set_f32_at(32, row.r1);
    made.set_f32_at(36, row.r2);
    made.set_f32_at(40, row.r3);
    made.set_u8_at(44, row.flags);
    return made;
}

const tavrin::info::passiveinf_t& passive_rows_t::make(const passive_row_t& row) {
    // A deque does not move its elements when it grows at the end, so references given out earlier
    // stay valid; a vector would break them.
    return rows_.emplace_back(passive_row(row));
}

void passive_rows_t::give(tavrin::battle::unit::unit_t& unit,
                          std::initializer_list<passive_row_t> rows) {
    tavrin::data::passive_table_ptr table = unit.own_passives();
    for (const passive_row_t& row : rows) {
        const tavrin::info::passiveinf_t& kept = make(row);
        // Without a table the row is still kept here, but the unit does not get it.
        if (table != nullptr) {
            table->insert({tavrin::info::passive_kind(kept.kind()),
                           {tavrin::data::passive_t{kept.carrier_id(), kept.word_1(), &kept}, 1u}});
        }
    }
    unit.clear_caches();
}

}  // namespace battle_kit
