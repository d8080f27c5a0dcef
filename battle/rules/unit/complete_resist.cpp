/*
 * Gathers the resistance values of a unit record lazily, in two stages. complete_resist_passives
 * picks the table shared by the decade of the unit's record id, from the unit's own cache or else
 * from the battle globals, and creates it empty. resist_sets then fills one slot of that table
 * from passive rows the first time its id is asked for. A change of reset generation empties the
 * shared tables.
 */
#include "battle/rules/unit/complete_resist.h"

#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/tables.h"

namespace tavrin::battle::unit {

namespace {

bool in_resist_ranges(std::int32_t id) {
    return (id >= 110 && id <= 199) || (id >= 310 && id <= 399);
}

std::int32_t decade_of(std::int32_t id) {
    // Drops the hundreds, so 145 and 345 both give 4 and share one table.
    return (id % 100) / 10;
}

std::shared_ptr<complete_resist_table_t> new_table(std::int32_t decade) {
    auto table = std::make_shared<complete_resist_table_t>();
    table->key = decade;
    return table;
}

}  // namespace

std::shared_ptr<complete_resist_table_t> complete_resist_passives(const unit_t& unit,
                                                                  resist_cache_t& cache) {
    const std::int32_t id = unit.record_id();
    if (!in_resist_ranges(id)) {
        return nullptr;
    }
    const std::int32_t decade = decade_of(id);
    battle_globals_t* globals = unit.battle_state != nullptr ? unit.battle_state->globals : nullptr;
    const std::uint32_t generation =
        unit.battle_state != nullptr ? unit.battle_state->reset_generation() : 0;
    // The unit's cache is emptied along with the shared map; otherwise the check below could hand
    // back a table gathered before the reset.
    if (globals != nullptr && globals->kept.resist_tables_generation != generation) {
        // The tables were gathered from rows of game data since reset.
        globals->kept.resist_tables.clear();
        globals->kept.resist_tables_generation = generation;
        cache = {};
    }
    if (cache.cached && cache.key == decade && cache.table != nullptr) {
        return cache.table;
    }
    std::shared_ptr<complete_resist_table_t> table;
    if (globals != nullptr) {
        // Indexing inserts a null entry for a new decade, and the reference lets the new table be
        // stored in place.
        std::shared_ptr<complete_resist_table_t>& shared = globals->kept.resist_tables[decade];
        if (shared == nullptr) {
            shared = new_table(decade);
        }
        table = shared;
    } else {
        table = new_table(decade);
    }
    cache = {decade, table, true};
    return table;
}

const resist_record_t* resist_sets(complete_resist_table_t& table, std::int32_t id) {
    if (!in_resist_ranges(id) || decade_of(id) != table.key) {
        return nullptr;
    }
    // The two ranges take separate halves of the table: 345 uses slot 5, 145 uses slot 15.
    complete_resist_table_t::slot_t& slot = table.slots[id < 200 ? 10 + id % 10 : id % 10];
    if (slot.built) {
        return slot.record.get();
    }
    resist_record_t record;
    bool added = false;
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(id)) {
        const std::int32_t kind = row.kind();
        if (kind != 3 && kind != 5) {
            continue;
        }
        auto& sets = kind == 3 ? record.a : record.b;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            // The floats at 32, 36 and 40 select the sets independently, so one row can add its
            // parameter to several.
            if (row.f32_at(32 + 4 * i) >= 1.0f) {
                sets[i].insert(row.parameter(0));
                added = true;
            }
        }
    }
    if (added) {
        slot.record = std::make_unique<resist_record_t>(std::move(record));
    }
    // Set even when nothing was added, so a null record is remembered and the rows are not scanned
    // again.
    slot.built = true;
    return slot.record.get();
}

}  // namespace tavrin::battle::unit
