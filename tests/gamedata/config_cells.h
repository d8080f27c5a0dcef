#pragma once

// A "btConfig" document for tests: the given cells, every checker cell
// marked, the rest empty.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

#include "gamedata/tables/config.h"
#include "gamedata/tables/config_table.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/tdl_writer.h"

namespace gamedata_test {

// A configuration cell: an integer or a real.
struct cell_value_t {
    bool real = false;
    std::int32_t i = 0;
    double d = 0.0;
    cell_value_t(std::int32_t v) : i(v) {}        // NOLINT: table literals
    cell_value_t(double v) : real(true), d(v) {}  // NOLINT
};
using cells_t = std::map<std::int32_t, cell_value_t>;

// Writes "btConfig" with `cells` into the tree's data folder and forgets the
// loaded cells.
inline void write_config_cells(const file_testing::FileTree& tree, const cells_t& cells) {
    std::int32_t count = 248;
    for (const auto& [id, value] : cells) {
        count = std::max(count, id + 1);
    }
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_array();
    for (std::int32_t id = 0; id < count; ++id) {
        const auto found = cells.find(id);
        if (found != cells.end()) {
            if (found->second.real) {
                w.put_double(found->second.d);
            } else {
                w.put_int(found->second.i);
            }
            continue;
        }
        const bool checker = std::find(std::begin(tavrin::config::btconfig_checkers),
                                       std::end(tavrin::config::btconfig_checkers),
                                       id) != std::end(tavrin::config::btconfig_checkers);
        if (checker) {
            w.put_uint(tavrin::config::checker_mark);
        } else {
            w.put_null();
        }
    }
    write_data(tree, "btConfig", w.finish());
    tavrin::config::reset();
}

}  // namespace gamedata_test
