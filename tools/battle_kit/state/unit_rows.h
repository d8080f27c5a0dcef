#pragma once

// Unit records for battle tests, by named fields: a row in memory, the
// "btUnit" table file of rows, and the battle-text document of their names
// (group 1, keyed by id), both as our own writers make them. A test writes
// the files into its program folder, or reads the rows in memory.
//
//   const auto slime = battle_kit::unit_row({.id = 5, .size = 2, .flags_70 = 0x20});

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tlib/unit_record.h"

namespace battle_kit {

struct unit_row_t {
    std::int32_t id = 0;
    // Word 1: the record code.
    std::int32_t code = 0;
    std::int32_t appearance = 0;
    // Byte 12: 6 to 11 items, 3, 4, 5 and 12 traps.
    std::int32_t kind = 0;
    // Byte 16: the footprint's side in cells.
    std::int32_t size = 1;
    // Byte 40: the growth record's id.
    std::int32_t growth = 0;
    // Bytes 44 to 56: the four stats at level 1 (HP first).
    float bases[4] = {};
    // Byte 60: the experience award.
    float experience = 0.0f;
    // The flag bytes 68 to 75.
    std::uint8_t flags_68 = 0;
    std::uint8_t flags_69 = 0;
    std::uint8_t flags_70 = 0;
    std::uint8_t flags_71 = 0;
    std::uint8_t flags_72 = 0;
    std::uint8_t flags_73 = 0;
    std::uint8_t flags_74 = 0;
    std::uint8_t flags_75 = 0;
};

tavrin::info::unitinf_t unit_row(const unit_row_t& row);

// The bytes of an FLD1 "btUnit" file holding the rows in order.
std::vector<std::uint8_t> unit_table(const std::vector<unit_row_t>& rows);

// The bytes of a battle-text document whose group 1 holds each {id, UTF-8
// name} as its single text.
std::vector<std::uint8_t> name_texts(
    const std::vector<std::pair<std::int32_t, std::string>>& names);

}  // namespace battle_kit
