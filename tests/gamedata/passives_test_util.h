#pragma once

// Helpers of the passive and condition tests: rows of the passive,
// condition and unit tables built field by field and written into a test
// program folder, with the saved state and the tables fresh before and
// after each test.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/state/saved_state.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/passive_table.h"
#include "gamedata_test_util.h"
#include "saved_state_reset.h"
#include "script/host/script_engine.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"

namespace passives_test {

namespace data = tavrin::data;
namespace info = tavrin::info;

// A passive row {carrier, word 1, kind} with its flag byte, word 2 and
// first parameter.
inline info::passiveinf_t row(std::int32_t carrier, std::int32_t word1, std::int32_t kind,
                              std::uint8_t flags = 0, std::int32_t word2 = 0,
                              std::int32_t parameter1 = 0) {
    info::passiveinf_t r{};
    r.set_i32_at(0, carrier);
    r.set_i32_at(4, word1);
    r.set_i32_at(8, word2);
    r.set_i32_at(12, kind);
    r.set_i32_at(16, parameter1);
    r.bytes[44] = flags;
    return r;
}

// A condition record with its flag bytes at 50 and 52.
inline info::conditioninf_t condition(std::int32_t id, std::uint8_t flags_a,
                                      std::uint8_t flags_c = 0) {
    info::conditioninf_t c{};
    c.set_i32_at(0, id);
    c.bytes[50] = flags_a;
    c.bytes[52] = flags_c;
    return c;
}

// A unit record of `kind` with its flag bytes A, B and E.
inline info::unitinf_t unit(std::int32_t id, std::int32_t kind, std::uint8_t flags_a = 0,
                            std::uint8_t flags_b = 0, std::uint8_t flags_e = 0) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, kind);
    if (kind == 6 || kind == 10 || kind == 11) {
        u.set_i32_at(24, 99);  // stack limit
        u.set_i32_at(28, 1);   // initial stack
    }
    u.bytes[68] = flags_a;
    u.bytes[69] = flags_b;
    u.bytes[72] = flags_e;
    return u;
}

class PassiveTest : public testing::Test {
protected:
    void SetUp() override {
        ShutdownScriptEngine();
        reset();
    }
    void TearDown() override {
        ShutdownScriptEngine();
        reset();
    }
    static void reset() {
        gamedata_test::ResetSavedState();
        info::invalidate_tables();
    }

    void write_passives(const std::vector<info::passiveinf_t>& rows) {
        gamedata_test::write_table(tree_, "btPassive", rows);
    }
    void write_conditions(const std::vector<info::conditioninf_t>& records) {
        gamedata_test::write_table(tree_, "btCondition", records);
    }
    void write_units(const std::vector<info::unitinf_t>& records) {
        gamedata_test::write_table(tree_, "btUnit", records);
    }

    file_testing::FileTree tree_;
};

// The carrier ids of a table's entries of `kind`, each repeated by its count.
inline std::vector<std::int32_t> ids_of(const data::passive_table_t& table, std::int32_t kind) {
    std::vector<std::int32_t> ids;
    auto [first, last] = table.equal_range(info::passive_kind(kind));
    for (auto it = first; it != last; ++it) {
        for (std::uint32_t i = 0; i < it->second.second; ++i) {
            ids.push_back(it->second.first.id);
        }
    }
    return ids;
}

}  // namespace passives_test
