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

#include "gamedata/tables.h"
#include "support/source_tree.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"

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

}  // namespace battle_kit
