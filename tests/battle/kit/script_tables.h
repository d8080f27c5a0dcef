#pragma once

// The committed data folders of the scripted battles in
// tests/battle/scripts: each battle's tables are written by its test and
// compared with what is committed there.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamedata/tables/tables.h"
#include "support/source_tree.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_kit {

// One table of a scripted battle's data folder: its name without ".dat"
// and its bytes.
struct script_table_t {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// tests/battle/scripts of the source tree.
inline std::filesystem::path battle_scripts_dir() {
    return testing_support::test_source_dir() / "battle" / "scripts";
}

// The bytes of a file; empty when it cannot be read.
inline std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text of the committed battle script `name`; empty when it cannot be
// read.
inline std::string battle_script_text(const std::string& name) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(battle_scripts_dir() / name);
    return {bytes.begin(), bytes.end()};
}

// The committed table `name` of the battle folder `folder`'s data folder.
inline std::vector<std::uint8_t> committed_script_table(const std::string& folder,
                                                        const std::string& name) {
    return read_file_bytes(battle_scripts_dir() / folder / "data" / (name + ".dat"));
}

// Drops the game-data tables a scripted battle reads (units, skills,
// fields, ...), so the next lookup loads them from the data folder written
// now; a fixture calls it after writing its tables and when it ends.
inline void forget_script_tables() {
    tavrin::info::invalidate_tables();
    tavrin::info::skill_table.invalidate();
    tavrin::stratum::field_table.invalidate();
}

// The grid dump of the first battle's floor as a scripted run prints it:
// the one room spans grid cells 2 to 6 on both axes (the arena 9 x 10).
inline constexpr char first_battle_grid[] =
    "  grid: ---------------------------------\n"
    "  grid: room: 1\n"
    "  grid: rink: 1\n"
    "  grid: \n"
    "  grid: 001   \n"
    "  grid:       \n"
    "  grid: \n"
    "  grid: ---------------------------------\n"
    "  grid: grid        (9,10)\n"
    "  grid:         #########\n"
    "  grid:         #########\n"
    "  grid:         ##00000##\n"
    "  grid:         ##00000##\n"
    "  grid:         ##00000##\n"
    "  grid:         ##00000##\n"
    "  grid:         ##00000##\n"
    "  grid:         #########\n"
    "  grid:         #########\n"
    "  grid:         #########\n";

// The scripted battles' plain strike: skill `id` of effect kind 2 (an
// attack) on range row `reach`, no motion (word 8 0x23FFFFFF), factors
// 1, 0, 1, no element (-1) and reflectable (row flags A bit 5).
inline tavrin::info::skillinf_t scripted_strike_row(std::int32_t id, std::int32_t reach) {
    tavrin::info::skillinf_t strike{};
    strike.set_i32_at(0, id);
    strike.set_i32_at(8, 0x23FFFFFF);
    strike.set_i32_at(12, reach);
    strike.set_i32_at(28, 2);
    strike.set_f32_at(52, 1.0f);
    strike.set_f32_at(56, 0.0f);
    strike.set_f32_at(60, 1.0f);
    strike.set_i32_at(68, -1);
    strike.set_u8_at(84, 0x20);
    return strike;
}

}  // namespace battle_kit
