#pragma once

// Helpers of the game-data tests: documents and table files written by our
// own writers into a test program folder, and the log lines of one module.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "support/source_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/tdl_writer.h"

namespace gamedata_test {

// Compares the committed fixture "tests/gamedata/fixtures/data/NAME.dat"
// with `expected`, what our writers make today; with GAMEDATA_WRITE_FIXTURES
// set it writes the fixture first.
inline void check_committed_fixture(const std::string& name,
                                    const std::vector<std::uint8_t>& expected) {
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "gamedata" / "fixtures" / "data" / (name + ".dat"),
        expected, "GAMEDATA_WRITE_FIXTURES");
}

// Writes `bytes` as "data/NAME.dat" of the program folder.
inline void write_data(const file_testing::FileTree& tree, const std::string& name,
                       const std::vector<std::uint8_t>& bytes) {
    tree.Write("data/" + name + ".dat", std::string(bytes.begin(), bytes.end()));
}

// Writes the records as the FLD1 table file "data/NAME.dat".
template <class Record>
void write_table(const file_testing::FileTree& tree, const std::string& name,
                 const std::vector<Record>& records) {
    write_data(tree, name,
               tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                             std::span<const Record>(records)));
}

// The lines that contain `marker`, in order.
inline std::vector<std::string> lines_with(const file_testing::LogLines& log,
                                           std::string_view marker) {
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines()) {
        if (line.find(marker) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace gamedata_test
