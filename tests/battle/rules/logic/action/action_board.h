#pragma once

// A made battle (the kit's harness with its in-memory game data) over the
// unit data fixture's tables, with test units on cells, effect rows built
// byte by byte, an act record and the use context of one act.
//
//   action_board::Board fixture: auto user = unit(0x20000001, ally_player);
//   auto row = action_board::effect_row(0x22000100, 2);

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "gamedata/items/passives.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace action_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

inline constexpr std::int32_t skill_id = 0x22000100;

// An effect row of `kind` with the first parameter byte (byte 32), row
// flags A (byte 84), row flags B (byte 85) and the target mask (byte 72).
inline info::skillinf_t effect_row(std::int32_t kind, std::uint8_t byte_32 = 0,
                                   std::uint8_t flags_a = 0, std::uint8_t flags_b = 0,
                                   std::uint32_t mask = 0, std::int32_t id = skill_id) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, kind);
    row.set_u8_at(32, byte_32);
    row.set_u32_at(72, mask);
    row.set_u8_at(84, flags_a);
    row.set_u8_at(85, flags_b);
    return row;
}

using battle_kit::side_of;

class Board : public unit_data::UnitData {
protected:
    void SetUp() override {
        UnitData::SetUp();
        system_ = &rig_.make();
        records_ = {battle_kit::unit_row({.id = 10, .bases = {50, 5, 5, 5}}),
                    battle_kit::unit_row({.id = 500, .bases = {20, 1, 1, 1}}),
                    battle_kit::unit_row({.id = 501, .bases = {20, 1, 1, 1}, .flags_72 = 0x40})};
        gamedata_test::write_table(tree_, "btUnit", records_);
        info::invalidate_tables();
    }
    void TearDown() override {
        actions_.clear();
        targets_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
        rig_.shared().reset();
        UnitData::TearDown();
    }

    tavrin::battle::system_t& battle() { return *system_; }
    tavrin::battle::battle_globals_t& globals() { return *system_->globals; }

    // A test unit of record `index` of the board's table at a cell, in the
    // battle's registry.
    std::shared_ptr<battle_kit::test_unit_t> unit_at(std::uint32_t serial, unit::side_t side,
                                                     std::int32_t x = 0, std::int32_t y = 0,
                                                     std::size_t index = 0) {
        return battle_kit::enter(*system_, battle_kit::make_test_unit(battle_kit::fixed_record(
                                               *system_, serial, &records_[index], x, y, side)));
    }
    // The rows of `carrier` into the unit's own table (the rows must be in
    // the passive table written).
    static void give(battle_kit::test_unit_t& unit, std::int32_t carrier) {
        tavrin::data::add_passives_by_id(carrier, *unit.own, 1);
    }

    // The act's records for `user` using `skill`: the act record, the user's
    // record and a skill-use context.
    void start_act(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& skill) {
        act_ = std::make_unique<act::action_t>(*user, skill, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        use_ = std::make_unique<logic::use_context_t>(skill, 0, std::weak_ptr<unit::object_t>{},
                                                      false);
    }
    logic::target_t& add_target(const std::shared_ptr<unit::unit_t>& unit) {
        targets_.push_back(std::make_unique<logic::target_t>(unit));
        return *targets_.back();
    }

    battle_kit::system_harness_t rig_;
    tavrin::battle::system_t* system_ = nullptr;
    std::vector<info::unitinf_t> records_;
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    logic::target_list_t targets_;
    std::vector<std::unique_ptr<logic::action_t>> actions_;
};

}  // namespace action_board
