#pragma once

// What the tests of the `gametool battle act` scenarios share (test
// programs only: it writes through the test support's file tree): the
// scenario's tables written into a program folder, its reports checked
// against the committed goldens, and the committed tables against the
// kit's own.
//
//   class ItemScenarios : public testing::Test {
//       battle_kit::scenario_fixture_t fixture_{item_tables()};
//   };

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/tables.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"

namespace battle_kit {

// One table of a scenario: its name ("btUnit") and its file's bytes.
struct scenario_table_t {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The rows as an FLD1 table file.
template <class Row>
scenario_table_t scenario_table(std::string name, const std::vector<Row>& rows) {
    return {std::move(name), tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                                           std::span<const Row>(rows))};
}

// A file tree (the program folder) holding each table as "data/NAME.dat";
// the cached tables and texts are dropped once the tables are written and
// again when the fixture ends.
class scenario_fixture_t {
public:
    explicit scenario_fixture_t(const std::vector<scenario_table_t>& tables) {
        for (const scenario_table_t& table : tables) {
            gamedata_test::write_data(tree, table.name, table.bytes);
        }
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }
    ~scenario_fixture_t() {
        tavrin::info::invalidate_tables();
        tavrin::bttext::reset();
    }
    scenario_fixture_t(const scenario_fixture_t&) = delete;
    scenario_fixture_t& operator=(const scenario_fixture_t&) = delete;

    file_testing::FileTree tree;
};

// Each named scenario's report is "FOLDER/NAME.golden" and a second run
// repeats it; a name that is no scenario's answers nothing.
// BATTLE_WRITE_FIXTURES=1 rewrites the goldens.
inline void check_scenario_goldens(const std::filesystem::path& folder,
                                   const std::vector<std::string>& names,
                                   const std::function<std::string(const std::string&)>& run) {
    for (const std::string& name : names) {
        const std::string report = run(name);
        EXPECT_EQ(run(name), report) << name;
        testing_support::check_committed_file(
            folder / (name + ".golden"), std::vector<std::uint8_t>(report.begin(), report.end()),
            "BATTLE_WRITE_FIXTURES");
    }
    EXPECT_EQ(run("attack"), "");
}

// Each table is "FOLDER/data/NAME.dat" (the tables the tool reads).
// BATTLE_WRITE_FIXTURES=1 rewrites them.
inline void check_scenario_tables(const std::filesystem::path& folder,
                                  const std::vector<scenario_table_t>& tables) {
    for (const scenario_table_t& table : tables) {
        testing_support::check_committed_file(folder / "data" / (table.name + ".dat"), table.bytes,
                                              "BATTLE_WRITE_FIXTURES");
    }
}

}  // namespace battle_kit
