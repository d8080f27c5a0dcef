#pragma once

// The game data of the unit stat, passive and skill tests: rows of the
// passive, skill, master, remover and growth tables written by our own
// table writer into a test program folder, a fresh saved state and
// configuration, and a battle's state with its kept values for the units.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/rules/unit/init_record.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/saved_state_reset.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/settable_unit.h"

namespace unit_data {

namespace info = tavrin::info;

// A passive row {carrier, kind, value} with its two floats.
inline info::passiveinf_t passive(std::int32_t carrier, std::int32_t kind, std::int32_t value,
                                  float first = 0.0f, float second = 0.0f,
                                  std::int32_t value2 = 0) {
    info::passiveinf_t row{};
    row.set_i32_at(0, carrier);
    row.set_i32_at(12, kind);
    row.set_i32_at(16, value);
    row.set_i32_at(20, value2);
    row.set_f32_at(32, first);
    row.set_f32_at(36, second);
    return row;
}

// A skill's base row with its range id and flag bytes 78, 80 and 84.
inline info::skillinf_t skill(std::int32_t id, std::int32_t range_id, std::uint8_t flags_84 = 0,
                              std::uint8_t flags_78 = 0, std::uint8_t flags_80 = 0,
                              std::int32_t second = 0) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(12, range_id);
    row.set_i32_at(16, second);
    row.set_i32_at(28, info::skillinf_t::kind_base);
    row.set_u8_at(78, flags_78);
    row.set_u8_at(80, flags_80);
    row.set_u8_at(84, flags_84);
    return row;
}

struct learn_t {
    std::int32_t skill = 0;
    std::int16_t from = 0;
    std::int16_t to = 0;
    float rate = 0.0f;
};

// The master record of `unit` with up to ten learn entries.
inline info::masterinf_t master(std::int32_t unit, const std::vector<learn_t>& entries) {
    info::masterinf_t row{};
    row.set_i32_at(0, unit);
    for (std::size_t i = 0; i < entries.size() && i < info::masterinf_t::entry_count; ++i) {
        const std::size_t at = 8 + 12 * i;
        row.set_i32_at(at, entries[i].skill);
        row.set_i16_at(at + 4, entries[i].from);
        row.set_i16_at(at + 6, entries[i].to);
        row.set_f32_at(at + 8, entries[i].rate);
    }
    return row;
}

inline info::removerinf_t remover(std::int32_t skill_id, std::int32_t remover_id) {
    info::removerinf_t row{};
    row.set_i32_at(0, skill_id);
    row.set_i32_at(4, remover_id);
    return row;
}

// A condition record (a passive group's source) with its bytes 44 and 51.
inline info::conditioninf_t condition(std::int32_t id, std::uint8_t byte_44 = 0,
                                      std::uint8_t byte_51 = 0) {
    info::conditioninf_t row{};
    row.set_i32_at(0, id);
    row.set_u8_at(44, byte_44);
    row.set_u8_at(51, byte_51);
    return row;
}

class UnitData : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        gamedata_test::ResetSavedState();
        info::invalidate_tables();
        info::skill_table.invalidate();
        tavrin::config::reset();
    }
    // Written tables load on their next lookup.
    void write_passives(const std::vector<info::passiveinf_t>& rows) {
        gamedata_test::write_table(tree_, "btPassive", rows);
        info::invalidate_tables();
    }
    void write_skills(const std::vector<info::skillinf_t>& rows) {
        gamedata_test::write_table(tree_, "btSkill", rows);
        info::skill_table.invalidate();
    }
    void write_masters(const std::vector<info::masterinf_t>& rows) {
        gamedata_test::write_table(tree_, "btMaster", rows);
        info::invalidate_tables();
    }
    void write_removers(const std::vector<info::removerinf_t>& rows) {
        gamedata_test::write_table(tree_, "btRemover", rows);
        info::invalidate_tables();
    }

    // A unit of `record` in this fixture's battle.
    std::shared_ptr<battle_kit::test_unit_t> make_unit(const info::unitinf_t* record,
                                                       tavrin::battle::unit::side_t side = {}) {
        tavrin::battle::unit::init_record_t init;
        init.system = &state_;
        init.serial = 0x20000001;
        init.record = record;
        init.side = side;
        return battle_kit::make_test_unit(init);
    }

    // Fills the unit's own table with the rows of `carrier`.
    static void give_own(battle_kit::test_unit_t& unit, std::int32_t carrier) {
        tavrin::data::add_passives_by_id(carrier, *unit.own, 1);
    }

    file_testing::FileTree tree_;
    tavrin::battle::battle_globals_t globals_;
    tavrin::battle::state_t state_;

public:
    UnitData() { state_.globals = &globals_; }
};

}  // namespace unit_data
