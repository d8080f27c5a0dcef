#pragma once

// The action board set up for the vital, level and curse actions: unit
// records (the hero 10, the second player 20, a plain enemy 500, a unit
// that reacts to hits 700 and an object-like unit 800), the battle texts
// these actions log with short readable forms, seeded dungeon streams, a
// player unit and helpers that build an action of a row and read the act's
// lines.
//
//   vitals_board::VitalsBoard fixture:
//     auto& repair = make<logic::repair_t>(user, repair_row(23, 10, ...));

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/rules/logic/action/action_board.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/unit_tables/passive_table.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/state/order_dump.h"

namespace vitals_board {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
namespace info = tavrin::info;
using action_board::side_of;
using strings = std::vector<std::string>;

enum record_index : std::size_t {
    rec_hero = 0,      // id 10
    rec_enemy = 1,     // id 500
    rec_reacting = 2,  // id 700, reacts to hits (byte 70 bit 5)
    rec_object = 3,    // id 800, object-like (byte 70 bit 1)
    rec_second = 4,    // id 20
};

// An effect row of `kind` with the three words and the three floats.
inline info::skillinf_t vital_row(std::int32_t kind, std::int32_t p0, std::int32_t p1,
                                  std::int32_t p2, float f0, float f1 = 0.0f, float f2 = 1.0f) {
    info::skillinf_t row = action_board::effect_row(kind);
    row.set_i32_at(32, p0);
    row.set_i32_at(36, p1);
    row.set_i32_at(40, p2);
    row.set_f32_at(52, f0);
    row.set_f32_at(56, f1);
    row.set_f32_at(60, f2);
    row.set_u32_at(72, 0xFF);
    return row;
}

class VitalsBoard : public action_board::Board {
protected:
    void SetUp() override {
        Board::SetUp();
        records_ = {
            battle_kit::unit_row({.id = 10, .bases = {50, 5, 5, 5}}),
            battle_kit::unit_row({.id = 500, .bases = {20, 1, 1, 1}}),
            battle_kit::unit_row({.id = 700, .bases = {20, 1, 1, 1}, .flags_70 = 0x20}),
            battle_kit::unit_row({.id = 800, .bases = {20, 1, 1, 1}, .flags_70 = 0x02}),
            battle_kit::unit_row({.id = 20, .bases = {30, 4, 4, 4}}),
        };
        gamedata_test::write_table(tree_, "btUnit", records_);
        info::invalidate_tables();
        texts_.texts({{1,
                       {{10, "Hero"},
                        {20, "Aide"},
                        {500, "Slime"},
                        {700, "Imp"},
                        {0x22000500, "Flare"},
                        {0x22000501, "Gust"}}},
                      {2,
                       {{3, "<unit> up"},
                        {4, "<unit> down"},
                        {5, "<unit> learns <skill>"},
                        {10, "<unit> TP +<num><col>"},
                        {11, "<unit> TP -<num><col>"},
                        {14, "<unit> HP -<num><col>"},
                        {16, "<unit> HP +<num><col>"},
                        {18, "<unit> MP -<num><col>"},
                        {19, "<unit> MP +<num><col>"},
                        {86, "<item> cursed"},
                        {87, "<unit> all cursed"},
                        {88, "<item> uncursed"},
                        {89, "<unit> all uncursed"},
                        {150, "nothing cursed"},
                        {151, "<item> stays cursed"},
                        {256, "<unit> max HP +<num><col>"},
                        {257, "<unit> max HP -<num><col>"},
                        {258, "<unit> max TP +<num><col>"},
                        {259, "<unit> max TP -<num><col>"}}}});
        for (std::size_t i = 0; i < 30; ++i) {
            dungeon().g[i] = 0x1234567u + 977u * static_cast<std::uint32_t>(i);
        }
        rig_.game.ints.assign(15, 0);
        rig_.game.ints[14] = 60;  // the player's maximum MP
    }
    void TearDown() override {
        actions_.clear();
        Board::TearDown();
    }

    tavrin::data::dungeon_state_t& dungeon() { return rig_.game.dungeon_record; }

    std::shared_ptr<battle_kit::test_unit_t> plain(std::uint32_t serial, unit::side_t side,
                                                   std::size_t index, std::int32_t x = 0,
                                                   std::int32_t y = 0) {
        return unit_at(serial, side, x, y, index);
    }
    // The battle's player unit of record `index`, HP 100.
    std::shared_ptr<unit::player_unit_t> player(std::size_t index = rec_hero, std::int32_t x = 1,
                                                std::int32_t y = 1) {
        auto made = battle_kit::enter(
            *system_, tavrin::battle::make_player_unit(battle_kit::fixed_record(
                          *system_, 0x20000010, &records_[index], x, y, side_of(0x01, 0))));
        system_->player_cache.reset();
        unit::set_player_hp(*made, 100.0);
        return made;
    }
    // Takes the unit out of the battle (and the player cache).
    void forget(const unit::unit_t& unit) {
        system_->units.erase(unit.serial);
        system_->player_cache.reset();
    }
    // Rows of `count` copies each into the unit's own table.
    void give(unit::unit_t& unit, const battle_kit::passive_row_t& row, std::uint32_t count = 1) {
        const info::passiveinf_t& kept = rows_.make(row);
        unit.own_passives()->insert(
            {info::passive_kind(kept.kind()),
             {tavrin::data::passive_t{kept.carrier_id(), kept.word_1(), &kept}, count}});
        unit.clear_caches();
    }

    // The act of `user` with an action of class T over `row` (kept by the
    // board); the act's flag byte has bit 0 set.
    template <class T>
    T& make(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row) {
        rows_kept_.push_back(row);
        const info::skillinf_t& kept = rows_kept_.back();
        start_act(user, kept);
        act_->flag |= 0x01u;
        auto made = std::make_unique<T>(*act_, *user_target_, identified_, *use_, kept, nullptr);
        T& out = *made;
        actions_.push_back(std::move(made));
        return out;
    }
    // The target record of `unit` (appended on first use) and its subject,
    // hit at grade 2.
    logic::target_t& target_of(const std::shared_ptr<unit::unit_t>& unit) {
        for (const auto& t : targets_) {
            if (t->unit == unit.get()) {
                return *t;
            }
        }
        return add_target(unit);
    }
    act::subject_t& hit_subject(logic::action_t& action,
                                const std::shared_ptr<unit::unit_t>& unit) {
        act::subject_t& subject = action.subject_for(*unit);
        subject.hit() = std::max(subject.hit(), 2);
        return subject;
    }
    // compute on a hit subject of `unit`.
    bool run(logic::action_t& action, const std::shared_ptr<unit::unit_t>& unit) {
        return action.compute(hit_subject(action, unit), target_of(unit));
    }

    // The texts of the act's log lines, in order.
    strings lines() const {
        strings out;
        const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
        for (const std::string& line : dump.lines) {
            const std::size_t at = line.find(" text=\"");
            if (line.find("show_log_t<") == std::string::npos || at == std::string::npos) {
                continue;
            }
            const std::size_t from = at + 7;
            const std::size_t to = line.find('"', from);
            out.push_back(line.substr(from, to - from));
        }
        return out;
    }
    // The dump lines of the act's suborders.
    strings suborders() const {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
        EXPECT_TRUE(dump.missing.empty());
        return strings(dump.lines.begin() + 1, dump.lines.end());
    }

    battle_kit::floor_data_t texts_{tree_};
    battle_kit::passive_rows_t rows_;
    std::deque<info::skillinf_t> rows_kept_;
};

}  // namespace vitals_board
