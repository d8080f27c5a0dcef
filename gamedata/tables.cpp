/*
 * Serves the process-wide game-data tables and adjusts floor weights after a load. Most lookups
 * fetch their table from the shared process data through tables(); the skill rows come from a
 * separate object. The weight step edits the floor records in place while their table loads, so
 * find_floorinf hands out adjusted weights. It reads the configuration at that moment, so a
 * changed cell takes effect once the table is invalidated and loaded again.
 */
#include "gamedata/tables.h"

#include <cstring>

#include "device/sound/voice_lines.h"
#include "gamedata/config.h"
#include "gamedata/process_data.h"
#include "tlib/fld_lookup.h"
#include "tlib/floor_lookups.h"

namespace tavrin::info {

// Copied with memcpy because the record is raw bytes; i is not checked and must be below
// weight_count.
float floorinf_t::weight(std::size_t i) const noexcept {
    float value;
    std::memcpy(&value, bytes + weights_offset + i * sizeof(float), sizeof(value));
    return value;
}

void floorinf_t::set_weight(std::size_t i, float value) noexcept {
    std::memcpy(bytes + weights_offset + i * sizeof(float), &value, sizeof(value));
}

// Caps one weight of each flagged floor and spreads the excess evenly over its other positive
// weights, keeping the sum up to rounding. With k 2, cap 40 and weights 10, 60, 30, the share is
// (60 - 40) / 2 = 10 and the row becomes 20, 40, 40.
void floorinf_t::modify_t::operator()(floorinf_t* first, floorinf_t* last) const {
    constexpr std::int32_t weight_cell = 98;
    constexpr std::int32_t first_cap_cell = 99;
    constexpr std::int32_t second_cap_cell = 100;
    config::table_t& configuration = config::btConfig();
    const config::cell_t* k_cell = configuration.cell(weight_cell);
    if (k_cell == nullptr) {
        return;
    }
    const std::int32_t k = k_cell->as_int(0);
    if (k < 1 || k > static_cast<std::int32_t>(weight_count)) {
        return;
    }
    const config::cell_t* a_cell = configuration.cell(first_cap_cell);
    const config::cell_t* b_cell = configuration.cell(second_cap_cell);
    const float cap_a = a_cell != nullptr ? a_cell->as_float(1.0f) : 1.0f;
    const float cap_b = b_cell != nullptr ? b_cell->as_float(1.0f) : 1.0f;
    const std::size_t capped = static_cast<std::size_t>(k - 1);
    for (floorinf_t* floor = first; floor != last; ++floor) {
        const std::uint8_t flags = floor->weight_flags();
        if ((flags & 3u) == 0) {
            continue;
        }
        // When both flag bits are set, the second cap wins.
        const float cap = (flags & 2u) != 0 ? cap_b : cap_a;
        const float w = floor->weight(capped);
        // Negated so that a NaN weight is skipped too.
        if (!(w > cap)) {
            continue;
        }
        std::size_t positive = 0;
        for (std::size_t i = 0; i < weight_count; ++i) {
            if (floor->weight(i) > 0.0f) {
                ++positive;
            }
        }
        // Without another positive weight nothing can take the excess, and a count of 1 would
        // divide by zero below.
        if (positive <= 1) {
            continue;
        }
        const float share = (w - cap) / static_cast<float>(positive - 1);
        floor->set_weight(capped, cap);
        for (std::size_t i = 0; i < weight_count; ++i) {
            if (i != capped && floor->weight(i) > 0.0f) {
                floor->set_weight(i, floor->weight(i) + share);
            }
        }
    }
}

game_tables_t& tables() {
    return data::process_data().tables;
}

// A table added to game_tables_t joins the reset only when it is also listed here.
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

// Sorting by id puts equal ids side by side, so one span covers them.
std::span<const skillinf_t> skillinf_range(std::int32_t id) {
    return fld::equal_range_by_id(skill_table, id);
}

std::span<const passiveinf_t> equal_range_passiveinf(std::int32_t id) {
    return fld::equal_range_by_id(tables().passive, id);
}

// The level is the row index itself, so level 1 reads row 1 and row 0 is skipped.
std::int32_t exp_for_level(std::int32_t level) {
    if (level < 1) {
        return 0;
    }
    const levelinf_t* row = fld::record_at(tables().level, level);
    return row != nullptr ? row->threshold() : 0x7FFFFFFF;
}

}  // namespace tavrin::info
