#pragma once

// Helpers of the record tests: a program folder whose tables start unloaded
// and are dropped again afterwards, and records built field by field.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"

namespace gamedata_records_test {

namespace info = tavrin::info;

// Every table unloaded before and after each test, with no spoofer copies
// left from another test.
class RecordsTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        info::invalidate_tables();
        info::raceno_table.invalidate();
        info::tables().capture_variants.clear();
    }

    template <class Record>
    void write(const std::string& name, const std::vector<Record>& records) {
        gamedata_test::write_table(tree_, name, records);
    }

    file_testing::FileTree tree_;
};

inline info::unitinf_t unit(std::int32_t id, std::int32_t kind = 0) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, kind);
    return u;
}

// A skill row {id, kind}.
inline info::skillinf_t skill(std::int32_t id, std::int32_t kind = 1) {
    info::skillinf_t s{};
    s.set_i32_at(0, id);
    s.set_i32_at(28, kind);
    return s;
}

}  // namespace gamedata_records_test
