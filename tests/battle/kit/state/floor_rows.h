#pragma once

// Floor rows, field rows, battle texts and configuration cells for the
// battle's floor tests, written into a test's file tree as the game data
// reads them.
//
//   battle_kit::floor_data_t data(tree);
//   data.floors({battle_kit::floor_row({.serial = 3001, .stage = 0x25100009,
//                                       .kind = 3})});

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/config_cells.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tlib/floor_lookups.h"
#include "tools/battle_kit/state/text_rows.h"

namespace battle_kit {

// A floor record by its named fields: the entry word is the floor number
// (serial % 1000), the kind in byte 14 and `flags` (the 16-bit flag word's
// upper byte) in byte 15.
struct floor_spec_t {
    std::int32_t serial = 0;
    std::int32_t stage = 0;
    std::uint8_t kind = 0;
    std::uint8_t flags = 0;
    std::int32_t level = 0;
    // The layout id, or with `arena_height` the arena's width.
    std::int32_t layout = 0;
    std::int16_t arena_height = 0;
    std::string field{};
    std::uint8_t weight_flags = 0;
};

inline tavrin::info::floorinf_t floor_row(const floor_spec_t& spec) {
    tavrin::info::floorinf_t f{};
    f.set_i32_at(0, spec.serial);
    f.set_i32_at(4, spec.level);
    f.set_i32_at(8, spec.stage);
    f.set_u16_at(12, static_cast<std::uint16_t>(spec.serial % 1000));
    f.set_u8_at(14, spec.kind);
    f.set_u8_at(15, spec.flags);
    if (spec.arena_height != 0) {
        f.set_i16_at(16, static_cast<std::int16_t>(spec.layout));
        f.set_i16_at(18, spec.arena_height);
    } else {
        f.set_i32_at(16, spec.layout);
    }
    for (std::size_t i = 0; i < spec.field.size() && i < 16; ++i) {
        f.set_u8_at(20 + i, static_cast<std::uint8_t>(spec.field[i]));
    }
    f.set_u8_at(156, spec.weight_flags);
    return f;
}

// A field row: its name, terrain value, the two chances (floats at 32 and
// 36), the two flag bytes (40, 41) and the arena-size bits (byte 43).
struct field_spec_t {
    std::string name{};
    std::uint32_t terrain = 0;
    float first_chance = 0.0f;
    float second_chance = 0.0f;
    std::uint8_t first_flags = 0;
    std::uint8_t second_flags = 0;
    std::uint8_t size_bits = 0;
};

inline tavrin::stratum::fieldinf_t field_row(const field_spec_t& spec) {
    tavrin::stratum::fieldinf_t f{};
    f.set_u32_at(0, spec.terrain);
    for (std::size_t i = 0; i < spec.name.size() && i < 16; ++i) {
        f.set_u8_at(4 + i, static_cast<std::uint8_t>(spec.name[i]));
    }
    f.set_f32_at(32, spec.first_chance);
    f.set_f32_at(36, spec.second_chance);
    f.set_u8_at(40, spec.first_flags);
    f.set_u8_at(41, spec.second_flags);
    f.set_u8_at(43, spec.size_bits);
    return f;
}

class floor_data_t {
public:
    explicit floor_data_t(const file_testing::FileTree& tree) : tree_(tree) {}
    ~floor_data_t() { forget(); }
    floor_data_t(const floor_data_t&) = delete;
    floor_data_t& operator=(const floor_data_t&) = delete;

    void floors(const std::vector<floor_spec_t>& specs) const {
        std::vector<tavrin::info::floorinf_t> rows;
        for (const floor_spec_t& spec : specs) {
            rows.push_back(floor_row(spec));
        }
        gamedata_test::write_table(tree_, "btFloorOrbelle", rows);
        tavrin::info::tables().floor.invalidate();
    }
    // The default row (empty name) comes first.
    void fields(const std::vector<field_spec_t>& specs) const {
        std::vector<tavrin::stratum::fieldinf_t> rows{field_row({})};
        for (const field_spec_t& spec : specs) {
            rows.push_back(field_row(spec));
        }
        gamedata_test::write_table(tree_, "btField", rows);
        tavrin::stratum::field_table.invalidate();
    }
    void texts(const texts_t& groups) const {
        gamedata_test::write_data(tree_, "btText", text_table_bytes(groups));
        tavrin::bttext::reset();
    }
    void config(const gamedata_test::cells_t& cells) const {
        gamedata_test::write_config_cells(tree_, cells);
    }
    // Forgets everything loaded from the tree.
    static void forget() {
        tavrin::info::tables().floor.invalidate();
        tavrin::stratum::field_table.invalidate();
        tavrin::bttext::reset();
        tavrin::config::reset();
    }

private:
    const file_testing::FileTree& tree_;
};

}  // namespace battle_kit
