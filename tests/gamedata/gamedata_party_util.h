#pragma once

// The fixture of the party and valet tests: a program folder with a level
// table, units (players 10, 20 and 30; valets 100 and 110 of race 7, unit
// 60 with the valet command bit; spoofers 50, 53 and 57), race numbers,
// master records and a battle configuration that each test fills; the saved
// state, the configuration, the tables and the valet caches fresh before
// and after each test. A fake battle stands in for the battle system.

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "config_cells.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/party/buildup.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "gamedata_test_util.h"
#include "saved_state_reset.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace tavrin::info {
inline void PrintTo(const level_result_t& r, std::ostream* out) {
    *out << "{" << r.kind << ", " << r.old_best << ", " << r.new_best << "}";
}
}  // namespace tavrin::info

namespace tavrin::data {
inline void PrintTo(const level_exp_t& r, std::ostream* out) {
    *out << "{" << r.level << ", " << r.best_level << ", " << r.experience << "}";
}
}  // namespace tavrin::data

namespace gamedata_party_test {

namespace data = tavrin::data;
namespace info = tavrin::info;
namespace config = tavrin::config;

// The experience threshold of the test level table: 10 L^2 for levels 1 to
// 150, 0 for level 0.
constexpr std::int32_t T(std::int32_t level) {
    return level < 1 ? 0 : 10 * level * level;
}
constexpr std::int32_t level_rows = 151;

using gamedata_test::cell_value_t;
using gamedata_test::cells_t;

// The fake battle: a running flag, and a player switch that stores the id
// in integer variable 0 through the setter (refusing 0 and `refused`).
class FakeBattle : public data::battle_port_t {
public:
    bool running = false;
    std::int32_t refused = -1;
    std::vector<std::int32_t> switches;

    bool battle_running() override { return running; }
    bool set_active_player(std::int32_t id) override {
        if (id == 0 || id == refused) {
            return false;
        }
        switches.push_back(id);
        data::set_int_value(data::active_player_var, id);
        return true;
    }
};

inline info::unitinf_t unit(std::int32_t id, std::int32_t kind, std::int32_t base_level = 0) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, kind);
    u.set_u8_at(33, static_cast<std::uint8_t>(base_level));
    return u;
}

inline info::unitinf_t spoofer(std::int32_t id, std::int32_t base_level) {
    info::unitinf_t u = unit(id, 1, base_level);
    u.set_u8_at(74, 0x08);
    return u;
}

// A master record whose entries are {skill, from, to}.
struct learn_t {
    std::int32_t skill;
    std::int16_t from;
    std::int16_t to;
};
inline info::masterinf_t master(std::int32_t unit_id, const std::vector<learn_t>& entries) {
    info::masterinf_t m{};
    m.set_i32_at(0, unit_id);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        m.set_i32_at(8 + 12 * i, entries[i].skill);
        m.set_u16_at(12 + 12 * i, static_cast<std::uint16_t>(entries[i].from));
        m.set_u16_at(14 + 12 * i, static_cast<std::uint16_t>(entries[i].to));
    }
    return m;
}

class PartyTest : public testing::Test {
protected:
    void SetUp() override {
        reset();
        std::vector<info::levelinf_t> levels(level_rows);
        for (std::int32_t l = 0; l < level_rows; ++l) {
            levels[static_cast<std::size_t>(l)].set_i32_at(8, T(l));
        }
        gamedata_test::write_table(tree_, "btLevel", levels);
        info::unitinf_t commanded = unit(60, 1, 3);
        commanded.set_u8_at(73, 0x04);
        gamedata_test::write_table(
            tree_, "btUnit",
            std::vector<info::unitinf_t>{unit(10, 0), unit(20, 0), unit(30, 0), spoofer(50, 5),
                                         spoofer(53, 5), spoofer(57, 5), commanded,
                                         unit(100, 1, 10), unit(110, 1, 2), unit(200, 0, 10)});
        std::vector<info::racenoinf_t> races(2);
        const std::uint32_t rows[2][2] = {{100, 7}, {110, 7}};
        for (std::size_t i = 0; i < races.size(); ++i) {
            races[i].set_u32_at(0, info::racenoinf_t::current_version);
            races[i].set_u32_at(4, rows[i][0]);
            races[i].set_u32_at(8, rows[i][1]);
        }
        gamedata_test::write_table(tree_, "btRaceNo", races);
        gamedata_test::write_table(
            tree_, "btMaster",
            std::vector<info::masterinf_t>{
                master(50, {{0x22000001, 0x7FFF, 1}, {0x22000003, 0x7FFF, 3}}),
                master(100, {{0x22000010, 1, 10}, {0, 0x7FFF, 9}})});
        set_cells({});
    }
    void TearDown() override { reset(); }

    static void reset() {
        gamedata_test::ResetSavedState();
        config::reset();
        info::invalidate_tables();
        info::raceno_table.invalidate();
        data::valet_caches_t& caches = data::process_data().valet_caches;
        caches.max_level_read = false;
        data::reset_buildup_cost_table();
    }

    // Writes "btConfig" with `cells` (every checker marked, the rest empty)
    // and forgets the loaded cells and the caches built from them.
    void set_cells(const cells_t& cells) {
        gamedata_test::write_config_cells(tree_, cells);
        data::process_data().valet_caches.max_level_read = false;
        data::reset_buildup_cost_table();
    }

    static void set_money(std::int32_t money) { data::set_int_value(data::money_var, money); }
    static std::int32_t money() { return data::get_int_value(data::money_var); }

    file_testing::FileTree tree_;
};

}  // namespace gamedata_party_test
