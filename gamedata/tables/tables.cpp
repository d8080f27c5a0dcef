/*
 * Gives access to the process-wide game tables and the lookups over them. Nearly every function
 * starts from tables(), while the unit, skill, voice and field tables live outside that object and
 * are reached by their own names. Lookups by id go through the shared fld helpers, the level table
 * is read by row number, and invalidate_tables marks a fixed list of tables in one pass.
 */
#include "gamedata/tables/tables.h"

#include <algorithm>
#include <cstring>

#include "gamedata/tables/process_data.h"
#include "gamedata/tables/voice_lines.h"
#include "tlib/fld_lookup.h"
#include "tlib/floor_lookups.h"

namespace tavrin::info {

game_tables_t& tables() {
    return data::process_data().tables;
}

// The pointers refer to tables owned elsewhere. A table missing from this list is not touched by
// invalidate_tables, so a new table that must follow a reset has to be added here.
std::vector<table_base_t*> tables_invalidated_by_reset() {
    game_tables_t& t = tables();
    return {&unit_table,
            &t.grow,
            &t.level,
            &skill_table,
            &t.master,
            &t.shop,
            &t.exchange,
            &t.floor,
            &t.passive,
            &t.condition,
            &t.difficulty,
            &t.capture,
            &t.deviltry,
            &t.remover,
            &t.dropped,
            &t.dropped_kaeraz1,
            &t.dropped_kaeraz2,
            &t.dropped_kodoku1,
            &t.dropped_veryeasy,
            &t.dropped_easy,
            &t.dropped_normal,
            &t.dropped_hard,
            &t.dropped_nightmare,
            &t.expansion,
            &sound::voice_table(),
            &t.image,
            &t.charcode,
            &t.room,
            &stratum::field_table,
            &t.singly,
            &t.effect,
            &t.actor};
}

void invalidate_tables() {
    for (table_base_t* table : tables_invalidated_by_reset()) {
        table->invalidate();
    }
}

const growinf_t* find_growinf(std::int32_t id) {
    return fld::find_by_id(tables().grow, id);
}

const masterinf_t* find_masterinf(std::int32_t unit_id) {
    return fld::find_by_id(tables().master, unit_id);
}

const conditioninf_t* find_conditioninf(std::int32_t id) {
    return fld::find_by_id(tables().condition, id);
}

const captureinf_t* find_captureinf(std::int32_t unit_id) {
    return fld::find_by_id(tables().capture, unit_id);
}

const floorinf_t* find_floorinf(std::int32_t serial) {
    return fld::find_by_id(tables().floor, serial);
}

// Returns a span because several rows can share one id, unlike the find functions, which give a
// single record.
std::span<const skillinf_t> skillinf_range(std::int32_t id) {
    return fld::equal_range_by_id(skill_table, id);
}

std::span<const passiveinf_t> equal_range_passiveinf(std::int32_t id) {
    return fld::equal_range_by_id(tables().passive, id);
}

std::span<const removerinf_t> equal_range_removerinf(std::int32_t skill_id) {
    return fld::equal_range_by_id(tables().remover, skill_id);
}

// The level is itself the row number. A level past the last row gets the largest 32-bit value, so
// any smaller experience total stays below it.
std::int32_t exp_for_level(std::int32_t level) {
    if (level < 1) {
        return 0;
    }
    const levelinf_t* row = fld::record_at(tables().level, level);
    return row != nullptr ? row->threshold() : 0x7FFFFFFF;
}

// Inverse of exp_for_level, done as a binary search that needs the thresholds in ascending order.
// With thresholds 0, 0, 10, 30 and exp 10, the search stops at row 3, the first above 10, and the
// answer is level 2.
std::int32_t level_for_exp(std::int32_t exp) {
    level_table_t& table = tables().level;
    const levelinf_t* const first = table.begin();
    std::size_t low = 0;
    // A table without records leaves nothing to search, and the result is then level 1.
    std::size_t count = first != nullptr ? table.size() : 0;
    // The first row whose threshold lies above `exp`.
    while (count > 0) {
        const std::size_t half = count / 2;
        // Rows before low are known to be at or below exp, and rows from low + count on are above
        // it. Equality moves low forward, so reaching a threshold exactly grants its level.
        if (first[low + half].threshold() <= exp) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    // The row before the first higher one is the level reached. The test on low keeps the result
    // at 1 or more and stops the unsigned subtraction from wrapping when low is 0.
    const std::size_t level = low > 1 ? low - 1 : 1;
    return static_cast<std::int32_t>(std::min<std::size_t>(level, 0x7FFFFFFF));
}

}  // namespace tavrin::info
