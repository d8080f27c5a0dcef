#pragma once

// A floor battle for the floor-state and detection actions: unit records
// (a hero, a monster, an untouchable monster, a kind-5 trap and a plain
// trap), a kind-131 passive carrier, battle texts as visible stand-ins,
// test units on cells and one act whose actions are built the way the
// program builds them (the root's builders) and run through their global
// step. The act's suborders are read back through the kit's order dump.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/system.h"
#include "gamedata/items/passives.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace field_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;

inline constexpr std::int32_t hero_id = 10;
inline constexpr std::int32_t monster_id = 500;
inline constexpr std::int32_t untouchable_id = 501;
inline constexpr std::int32_t safe_trap_id = 600;
inline constexpr std::int32_t plain_trap_id = 601;
inline constexpr std::int32_t dark_carrier = 0x7131;
inline constexpr std::int32_t unset = static_cast<std::int32_t>(0x80000000u);

// An effect row of `kind`: int 32, int 36, int 40 and the word at 52.
inline info::skillinf_t state_row(std::int32_t kind, std::int32_t at32, std::int32_t at36 = 0,
                                  std::int32_t at40 = unset, float at52 = 0.0f) {
    info::skillinf_t row{};
    row.set_i32_at(0, 0x22000100);
    row.set_i32_at(28, kind);
    row.set_i32_at(32, at32);
    row.set_i32_at(36, at36);
    row.set_i32_at(40, at40);
    std::memcpy(row.bytes + 52, &at52, sizeof at52);
    return row;
}

inline unit::side_t sides(std::uint8_t ally, std::uint8_t foe) {
    unit::side_t side;
    side.ally = ally;
    side.foe = foe;
    return side;
}

class Board : public testing::Test {
protected:
    void SetUp() override {
        info::unitinf_t safe = battle_kit::unit_row({.id = safe_trap_id, .kind = 4});
        safe.set_i32_at(20, 5);
        info::unitinf_t plain = battle_kit::unit_row({.id = plain_trap_id, .kind = 4});
        plain.set_i32_at(20, 3);
        battle_.unit_records(
            {battle_kit::unit_row({.id = hero_id, .bases = {50, 5, 5, 5}}),
             battle_kit::unit_row({.id = monster_id, .bases = {20, 1, 1, 1}}),
             battle_kit::unit_row({.id = untouchable_id, .bases = {20, 1, 1, 1}, .flags_70 = 0x02}),
             safe, plain});
        battle_.passives({unit_data::passive(dark_carrier, 131, 0)});
    }
    void TearDown() override {
        actions_.clear();
        user_target_.reset();
        act_.reset();
        use_.reset();
    }

    tavrin::battle::system_t& battle() { return battle_.system(); }

    // The battle texts: group -> key -> text.
    void texts(const battle_kit::texts_t& groups) { data_.texts(groups); }

    // A test unit with `sides` at a cell, entered into the battle.
    std::shared_ptr<battle_kit::test_unit_t> unit_at(std::uint32_t serial, unit::side_t side,
                                                     std::int32_t x, std::int32_t y,
                                                     std::int32_t record = monster_id,
                                                     bool dark_source = false) {
        auto made = battle_kit::make_test_unit(
            battle_kit::fixed_record(battle(), serial, record, x, y, side));
        if (dark_source) {
            tavrin::data::add_passives_by_id(dark_carrier, *made->own, 1);
        }
        battle().add_unit(made);
        return made;
    }

    std::shared_ptr<unit::ltrap_t> trap_at(std::uint32_t serial, std::int32_t x, std::int32_t y,
                                           bool hidden, std::int32_t record = plain_trap_id) {
        return battle_kit::lay_trap(battle(), serial, record, x, y, hidden);
    }

    // A new act of `user` with `row`; `object` makes the use come from a
    // battle object (a trap's record) with `hit_roll`.
    void start(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row,
               bool object = false, bool hit_roll = true) {
        actions_.clear();
        row_ = row;
        act_ = std::make_unique<act::action_t>(*user, row_, act::action_t::creation_t{});
        user_target_ = std::make_unique<logic::target_t>(user);
        if (object) {
            use_ = std::make_unique<logic::use_context_t>(77, info::find_unitinf(plain_trap_id),
                                                          row_, hit_roll);
        } else {
            use_ = std::make_unique<logic::use_context_t>(row_, 0, std::weak_ptr<unit::object_t>{},
                                                          false);
        }
    }
    // Builds the row's action as the program does and runs its global step.
    bool run() {
        actions_.push_back(
            logic::make_action(*act_, *user_target_, identified_, *use_, row_, nullptr));
        auto* global = dynamic_cast<logic::has_global_before_compute_t*>(actions_.back().get());
        EXPECT_NE(global, nullptr);
        logic::target_list_t targets;
        return global != nullptr && global->global_before_compute(targets);
    }
    // start then run.
    bool use(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row,
             bool object = false, bool hit_roll = true) {
        start(user, row, object, hit_roll);
        return run();
    }
    // The act's suborders as the order dump writes them (without the act's
    // own line and without the indent).
    std::vector<std::string> suborders() const {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
        EXPECT_TRUE(dump.missing.empty());
        std::vector<std::string> out;
        for (std::size_t i = 1; i < dump.lines.size(); ++i) {
            out.push_back(dump.lines[i].substr(dump.lines[i].find_first_not_of(' ')));
        }
        return out;
    }

    // The class names of the act's suborders, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const std::string& line : suborders()) {
            out.push_back(line.substr(0, line.find(' ')));
        }
        return out;
    }
    // The texts of the act's show_log_t<4> lines, in order.
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (const std::string& line : suborders()) {
            if (line.rfind("show_log_t<4> ", 0) != 0) {
                continue;
            }
            const std::size_t from = line.find(" text=\"") + 7;
            const std::size_t to = line.rfind("\" suppress=");
            out.push_back(line.substr(from, to - from));
        }
        return out;
    }
    // The dump line of the first suborder of class `name` from its fields on
    // (after "moment=..."), or "" without one.
    std::string fields_of(const std::string& name) const {
        for (const std::string& line : suborders()) {
            if (line.rfind(name + " ", 0) == 0) {
                return line.substr(name.size() + 1);
            }
        }
        return "";
    }

    battle_kit::floor_battle_t battle_;
    battle_kit::floor_data_t data_{battle_.tree};
    info::skillinf_t row_{};
    std::unique_ptr<act::action_t> act_;
    std::unique_ptr<logic::target_t> user_target_;
    std::unique_ptr<logic::use_context_t> use_;
    logic::identified_set_t identified_;
    std::vector<std::unique_ptr<logic::action_t>> actions_;
};

}  // namespace field_board
