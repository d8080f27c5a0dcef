#pragma once

// A made battle (the kit's harness: its root with recording visibility
// hooks and its in-memory game data) over the unit data fixture's tables,
// and makers of the unit kinds in it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "gamedata/items/passives.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/state/visibility_hooks.h"
#include "tools/battle_kit/system_harness.h"

namespace kinds_test {

namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

// A passive row with its four values.
inline info::passiveinf_t row4(std::int32_t carrier, std::int32_t kind, std::int32_t v0,
                               std::int32_t v1, std::int32_t v2, std::int32_t v3) {
    info::passiveinf_t row = unit_data::passive(carrier, kind, v0, 0.0f, 0.0f, v1);
    row.set_i32_at(24, v2);
    row.set_i32_at(28, v3);
    return row;
}

class Kinds : public unit_data::UnitData {
protected:
    void SetUp() override {
        UnitData::SetUp();
        battle_kit::fill_visibility_hooks(rig_.root.hooks, &lines_);
        system_ptr_ = &rig_.make();
        // The player's record wears nothing and has id 100.
        player_row_ = battle_kit::unit_row({.id = 100, .flags_70 = 0x20});
    }
    void TearDown() override {
        rig_.shared().reset();
        UnitData::TearDown();
    }

    tavrin::battle::system_t& battle() { return *system_ptr_; }

    unit::init_record_t init(std::uint32_t serial, unit::side_t side,
                             const info::unitinf_t* record = nullptr) {
        unit::init_record_t out;
        out.system = system_ptr_;
        out.serial = serial;
        out.record = record != nullptr ? record : &player_row_;
        out.side = side;
        out.seed = 0x0123456789ABCDEFull;
        return out;
    }

    std::shared_ptr<unit::player_unit_t> player() {
        unit::side_t side;
        side.ally = unit::side_t::ally_player;
        auto made = tavrin::battle::make_player_unit(init(0x20000001, side));
        battle().add_unit(made);
        return made;
    }
    std::shared_ptr<unit::bogey_unit_t> bogey() {
        unit::side_t side;
        side.ally = unit::side_t::ally_bogey;
        return tavrin::battle::make_bogey_unit(init(0x20000002, side));
    }
    std::shared_ptr<battle_kit::test_npc_t> npc(std::uint32_t serial = 0x20000003) {
        unit::side_t side;
        side.foe = 1;
        auto made = std::make_shared<battle_kit::test_npc_t>(init(serial, side));
        battle().add_unit(made);
        return made;
    }
    // The unit table `rows` and a level table of seven levels: level L
    // starts at the experience 50 x (L - 1) x L (0, 100, 300, 600, 1000,
    // 1500, 2100); the levels past 7 are unreachable.
    void write_units_and_levels(const std::vector<info::unitinf_t>& rows) {
        gamedata_test::write_table(tree_, "btUnit", rows);
        std::vector<info::levelinf_t> levels(8);
        for (std::size_t i = 1; i < levels.size(); ++i) {
            levels[i].set_i32_at(8, static_cast<std::int32_t>(50 * (i - 1) * i));
        }
        gamedata_test::write_table(tree_, "btLevel", levels);
        info::invalidate_tables();
    }
    // The rows of `carrier` into the player's shared table.
    void give_player(std::int32_t carrier) {
        tavrin::data::add_passives_by_id(carrier, *rig_.game.player_table, 1);
    }

    std::vector<std::string> lines_;
    battle_kit::system_harness_t rig_;
    tavrin::battle::system_t* system_ptr_ = nullptr;
    info::unitinf_t player_row_{};
};

}  // namespace kinds_test
