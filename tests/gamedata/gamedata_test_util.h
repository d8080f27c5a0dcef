#pragma once

// Helpers of the game-data tests: documents and table files written by our
// own writers into a test program folder, and the log lines of one module.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/tdl_writer.h"

namespace gamedata_test {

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
